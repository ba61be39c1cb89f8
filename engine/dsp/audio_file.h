// The engine's reader of audio files: WAV and AIFF/AIFF-C, uncompressed integer
// PCM of 8 to 32 bits and IEEE float of 32 and 64 bits, decoded to at most two
// float channels with the file's sampler loop. Float samples that are not
// finite numbers read as 0; doubles beyond the float range are clamped to it. Decoded files are
// shared through a process-wide cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::dsp {

// One decoded audio file. In a value returned by loadAudioFile: `left` holds at
// least one frame, `sampleRate` is above 0, `right` is empty (mono) or as long
// as `left`, and when `loop` is set, loopStart + 2 <= loopEnd <= frames.
// Samples are not clipped: float files may hold values beyond +-1.
struct AudioData {
    double sampleRate = 44100;
    std::vector<float> left;
    std::vector<float> right;
    bool loop = false;
    std::uint32_t loopStart = 0;  // first frame of the loop
    std::uint32_t loopEnd = 0;    // frame after the last loop frame
};

// The most memory one decoded file may take: 512 MiB of float samples, about
// 23 minutes of stereo at 48 kHz. A small compressed file of 8-bit samples must
// not make a plug-in allocate gigabytes.
inline constexpr std::uint64_t kMaxDecodedAudioBytes = std::uint64_t{512} << 20;

// Highest sample rate accepted from a file; rates above it (or infinite) are
// refused as unsupported rather than passed on to the modules.
inline constexpr double kMaxFileSampleRate = 10'000'000.0;
// Lowest positive sample rate accepted; a rate of 0 or less reads as empty.
inline constexpr double kMinFileSampleRate = 1.0;

// Reads a WAV or AIFF/AIFF-C file (UTF-8 path, used as given: callers resolve
// project names with orvane::projectFilePath first). The same unchanged file
// (same modification time and size) gives the same shared object for as long
// as anybody holds it. Only regular files of at most kMaxFileBytes are read.
// Throws std::runtime_error whose text begins with the path or is
// "cannot open " + path. Never call it on the audio thread.
std::shared_ptr<const AudioData> loadAudioFile(const std::string& path);

}  // namespace orvane::dsp
