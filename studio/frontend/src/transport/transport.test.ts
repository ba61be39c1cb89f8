import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writeText } from "../bridge/storage";
import { preferences } from "../store/preferences";
import { keyNote, noteName, pianoLayout, pressVelocity } from "./keys";
import { holdLevels, meterPercent, sameBars } from "./levels";
import { startMeterPoll } from "./meterPoll";
import { clampTempo, readTempoText, tap } from "./tempo";
import { audioPaths, dawStatus } from "./texts";

describe("level meter", () => {
  it.each([
    [1.0, 100],
    [2.5, 100],
    [0.00398, 0],
    [0.001, 0],
    [0, 0],
    [-0.5, 0],
    [0.0631, 50],
  ])("a level of %s fills %s %%", (value, percent) => {
    expect(meterPercent(value)).toBeCloseTo(percent, 1);
  });

  it("falls as 0.82, 0.67, 0.55 per poll after a peak of 1.0", () => {
    let held = holdLevels([0, 0, 0, 0], [0, 0, 1, 0.5]);
    expect(held).toEqual([0, 0, 1, 0.5]);
    const shown: number[] = [];
    for (let i = 0; i < 3; i += 1) {
      held = holdLevels(held, [0, 0, 0, 0]);
      shown.push(held[2] ?? -1);
    }
    expect(shown.map((v) => Number(v.toFixed(2)))).toEqual([0.82, 0.67, 0.55]);
    // A new peak above the held value replaces it; a malformed answer only decays.
    expect(holdLevels([0.1, 0.9, 0, 0], [0.5, 0.2, "x", null])).toEqual([0.5, 0.9 * 0.82, 0, 0]);
    expect(holdLevels([1, 1, 1, 1], undefined)).toEqual([0.82, 0.82, 0.82, 0.82]);
  });
});

describe("bars drawn again", () => {
  it.each([
    ["a level decayed below -48 dB", [0.001, 0, 0, 0], [0.00082, 0, 0, 0], true],
    ["a held full level", [1, 1, 2, 1], [1, 1, 1, 1.5], true],
    ["a level that moved the bar", [0.5, 0, 0, 0], [0.41, 0, 0, 0], false],
    ["a level rising from nothing", [0, 0, 0, 0], [0, 0, 0.1, 0], false],
  ])("%s: same bars %s", (_what, a, b, same) => {
    expect(sameBars(a, b)).toBe(same);
  });
});

describe("tempo", () => {
  it("taps at 0, 500, 1000 and 1500 ms give 120 BPM; a tap 2.5 s later starts over", () => {
    let taps: number[] = [];
    const tempos: (number | null)[] = [];
    for (const at of [0, 500, 1000, 1500, 4000]) {
      const result = tap(taps, at);
      taps = result.taps;
      tempos.push(result.tempo);
    }
    expect(tempos).toEqual([null, 120, 120, 120, null]);
    expect(taps).toEqual([4000]);
  });

  it("keeps the last five taps for the mean", () => {
    let taps: number[] = [];
    let tempo: number | null = null;
    for (const at of [0, 100, 400, 700, 1000, 1300]) ({ taps, tempo } = tap(taps, at));
    expect(taps).toEqual([100, 400, 700, 1000, 1300]);
    expect(tempo).toBe(200);
  });

  it.each([
    ["98,5", 98.5],
    ["98.25", 98.3],
    ["400", 300],
    ["5", 20],
    ["0", null],
    ["-3", null],
    ["abc", null],
    ["", null],
    ["12a", null],
  ])("the field's text %j sets %s", (text, tempo) => {
    expect(readTempoText(text)).toBe(tempo);
  });

  it("holds a set tempo to 20..300 at one decimal", () => {
    expect([clampTempo(98.25), clampTempo(19), clampTempo(301), clampTempo(120.04)]).toEqual([
      98.3, 20, 300, 120,
    ]);
  });

  it.each([
    ["350", 104],
    ["19", 104],
    ["98.5", 98.5],
    ["fast", 104],
  ])("a stored tempo of %s starts at %s", (stored, tempo) => {
    writeText("orvane.tempo", stored);
    expect(preferences.tempo()).toBe(tempo);
  });
});

describe("keys", () => {
  it.each([
    ["KeyA", 4, 60, "C4"],
    ["Semicolon", 4, 76, "E5"],
    ["Semicolon", 8, 124, "E9"],
    ["KeyA", 0, 12, "C0"],
    ["KeyW", 4, 61, "C#4"],
    ["KeyK", 8, 120, "C9"],
  ])("%s at octave %s plays %s (%s)", (code, octave, note, name) => {
    expect(keyNote(code, octave)).toBe(note);
    expect(noteName(note)).toBe(name);
  });

  it("has no note for unmapped keys, and none above 127", () => {
    expect(keyNote("KeyZ", 4)).toBeNull();
    expect(keyNote("KeyQ", 4)).toBeNull();
    expect(keyNote("Semicolon", 9)).toBe(127);
  });

  it("places the black keys for a lowest note of 36", () => {
    const { whites, blacks, width } = pianoLayout(36);
    expect(whites).toHaveLength(35);
    expect(width).toBeCloseTo(100 / 35);
    expect(whites[0]?.note).toBe(36);
    expect(blacks.slice(0, 5).map((b) => b.note)).toEqual([37, 39, 42, 44, 46]);
    // Behind white keys 0, 1, 3, 4 and 5 of the first octave.
    expect(blacks.slice(0, 5).map((b) => b.left / width)).toEqual(
      [0.7, 1.7, 3.7, 4.7, 5.7].map((x) => expect.closeTo(x, 9)),
    );
    expect(blacks.every((b) => Math.abs(b.width - 0.6 * width) < 1e-9)).toBe(true);
    expect(blacks).toHaveLength(25);
    expect(blacks.at(-1)?.note).toBe(94);
  });

  it("leaves out a black key past the 60 notes", () => {
    // From 41 (F) the 60 notes end at 100 (E); the last white key, E, has no black key after it.
    const { whites, blacks } = pianoLayout(41);
    expect(whites.at(-1)?.note).toBe(100);
    expect(blacks.at(-1)?.note).toBe(99);
  });

  it("plays softer at the top of a key", () => {
    expect(pressVelocity(0, 0, 100)).toBeCloseTo(0.35);
    expect(pressVelocity(100, 0, 100)).toBe(1);
    expect(pressVelocity(-50, 0, 100)).toBe(0.25);
  });
});

describe("DAW status and drops", () => {
  it.each([
    [0, "● plugin not open in the DAW"],
    [1, "● 1 plugin in the DAW"],
    [2, "● 2 plugins in the DAW"],
  ])("%s plug-ins: %s", (count, text) => {
    expect(dawStatus(count)).toBe(text);
  });

  it("keeps the dropped paths with an audio extension in any case", () => {
    expect(
      audioPaths(["/a/A.WAV", "/a/notes.txt", "/a/b.Flac", "/a/wav", "C:\\x\\y.m4a", "/a/.wav"]),
    ).toEqual(["/a/A.WAV", "/a/b.Flac", "C:\\x\\y.m4a"]);
  });
});

describe("meter poll", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("skips ticks while two calls are out and moves on when they answer", async () => {
    const pending: ((answer: unknown) => void)[] = [];
    const applied: unknown[] = [];
    const stop = startMeterPoll(
      () => new Promise((resolve) => pending.push(resolve)),
      (answer) => applied.push(answer),
    );
    await vi.advanceTimersByTimeAsync(33 * 10);
    expect(pending).toHaveLength(2);
    // Answers apply in the order they arrive, not the order asked.
    pending[1]?.("second");
    pending[0]?.("first");
    await vi.advanceTimersByTimeAsync(33);
    expect(applied).toEqual(["second", "first"]);
    expect(pending).toHaveLength(3);
    stop();
    pending[2]?.("late");
    await vi.advanceTimersByTimeAsync(33 * 5);
    expect(applied).toEqual(["second", "first"]);
    expect(pending).toHaveLength(3);
  });

  it("counts a failed call as answered", async () => {
    let calls = 0;
    const stop = startMeterPoll(
      () => {
        calls += 1;
        return Promise.reject(new Error("audio unavailable"));
      },
      () => undefined,
    );
    await vi.advanceTimersByTimeAsync(33 * 6);
    expect(calls).toBe(6);
    stop();
  });
});
