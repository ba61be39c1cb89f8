#!/usr/bin/env python3
"""Makes the sampler template's note: studio/resources/sampler/assets/samples/Electric Piano C4.wav.

An electric-piano C4 (261.63 Hz) of 2.5 s, mono, 16-bit PCM at 44100 Hz: a sine carrier
phase-modulated by a sine at the same frequency whose depth falls quickly (the bright
attack that mellows), a quiet bell partial at 14 times the frequency that fades within a
fifth of a second, and an amplitude that rises in 2 ms, decays slowly and fades out over
the last 60 ms. A "smpl" chunk gives the unity note 60. Run it from anywhere; it writes
the same bytes every time.
"""
import math
import os
import struct

RATE = 44100
SECONDS = 2.5
NOTE = 60
FREQ = 440.0 * 2 ** ((NOTE - 69) / 12)


def sample(t):
    attack = min(1.0, t / 0.002)
    release = min(1.0, (SECONDS - t) / 0.06)
    level = attack * release * math.exp(-t / 1.1)
    depth = 0.4 + 2.2 * math.exp(-t / 0.09)
    carrier = math.sin(2 * math.pi * FREQ * t + depth * math.sin(2 * math.pi * FREQ * t))
    bell = 0.12 * math.exp(-t / 0.05) * math.sin(2 * math.pi * FREQ * 14 * t)
    return 0.7 * level * (carrier + bell)


def main():
    frames = int(RATE * SECONDS)
    pcm = bytearray()
    for i in range(frames):
        value = max(-1.0, min(1.0, sample(i / RATE)))
        pcm += struct.pack("<h", int(round(value * 32767)))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    # manufacturer, product, sample period (ns), unity note, pitch fraction,
    # SMPTE format, SMPTE offset, loop count, sampler data size
    smpl = struct.pack("<9I", 0, 0, round(1e9 / RATE), NOTE, 0, 0, 0, 0, 0)
    chunks = b"".join(
        tag + struct.pack("<I", len(body)) + body
        for tag, body in ((b"fmt ", fmt), (b"smpl", smpl), (b"data", bytes(pcm))))
    wav = b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "..", "..", "resources", "sampler", "assets", "samples",
                          "Electric Piano C4.wav")
    with open(os.path.normpath(target), "wb") as out:
        out.write(wav)


if __name__ == "__main__":
    main()
