import { StringStream } from "@codemirror/language";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CHECK_PAUSE_MS, CHECK_WAIT_MS, DspChecker } from "./checker";
import { dspStatus } from "./DspEditor";
import { DSP_EXAMPLES } from "./examples";
import { dspToken, type DspState } from "./highlight";
import {
  alignSliders,
  checkErrorText,
  errorLine,
  parseSliders,
  sliderValue,
  sliderValueText,
  type Slider,
} from "./sliders";

const slider = (s: Partial<Slider>): Slider => ({
  index: 1,
  name: "",
  unit: "",
  def: 0,
  min: 0,
  max: 1,
  step: 0,
  choices: [],
  hidden: false,
  ...s,
});

describe("slider lines", () => {
  it("reads a menu and keeps a long parenthesis in the name", () => {
    expect(parseSliders("slider3:0<0,2,1{Low-pass,High-pass,Band-pass}>Type")).toEqual([
      slider({
        index: 3,
        name: "Type",
        max: 2,
        step: 1,
        choices: ["Low-pass", "High-pass", "Band-pass"],
      }),
    ]);
    expect(parseSliders("slider1:7<-24,24,1>Shift (semitones)")).toEqual([
      slider({ name: "Shift (semitones)", def: 7, min: -24, max: 24, step: 1 }),
    ]);
  });

  it("reads blanks, a variable name, a unit, a hidden label and exponents", () => {
    expect(parseSliders("slider2:1e3<20,2E4>- Cutoff ( Hz)")[0]?.unit).toBe("Hz");
    expect(
      parseSliders("  slider2 : cut_off.hz = 1e3 < 20 , 2E4 , 0.5 { a , b } >  - Cutoff (Hz) "),
    ).toEqual([
      slider({
        index: 2,
        name: "Cutoff",
        unit: "Hz",
        def: 1000,
        min: 20,
        max: 20000,
        step: 0.5,
        choices: ["a", "b"],
        hidden: true,
      }),
    ]);
  });

  it("skips index 17 and 0, lines that do not match, and everything after the first @ line", () => {
    const code = [
      "desc: test",
      "slider17:0<0,1>Too far",
      "slider0:0<0,1>Too low",
      "slider4:x<0,1>Not a number",
      "slider5:0<0,1>Kept",
      " @init",
      "slider6:0<0,1>After an indented @ still counts",
      "@slider",
      "slider7:0<0,1>After @",
    ].join("\n");
    expect(parseSliders(code).map((s) => s.index)).toEqual([5, 6]);
  });

  it.each(DSP_EXAMPLES.map((e) => [e.label, e.code] as const))(
    "the example %s starts with its description and parses to its sliders",
    (label, code) => {
      const first = code.split("\n")[0] as string;
      expect(first.startsWith("desc: ")).toBe(true);
      expect(EXPECTED[label]?.desc).toBe(first.slice("desc: ".length));
      const rows = parseSliders(code).map((s) =>
        [s.name, s.unit, s.min, s.max, s.def, s.choices.join(","), s.step].join("|"),
      );
      expect(rows).toEqual(EXPECTED[label]?.sliders);
      // Every slider line comes before the first section, numbered from 1.
      expect(parseSliders(code).map((s) => s.index)).toEqual(rows.map((_, i) => i + 1));
      expect(code).toMatch(/^@sample$/m);
    },
  );
});

const row = (
  name: string,
  unit: string,
  min: number,
  max: number,
  def: number,
  choices = "",
  step = 0,
) => [name, unit, min, max, def, choices, choices ? 1 : step].join("|");
const SHAPES = "Sine,Triangle,Saw,Square";
const EXPECTED: Record<string, { desc: string; sliders: string[] }> = {
  Gain: { desc: "Gain with a smooth knob", sliders: [row("Gain", "dB", -24, 24, 0, "", 0.1)] },
  Drive: {
    desc: "Drive: tanh saturation with tone and mix",
    sliders: [
      row("Drive", "dB", 0, 36, 12),
      row("Tone", "Hz", 500, 18000, 6000),
      row("Mix", "%", 0, 100, 100),
      row("Output", "dB", -24, 6, -6),
    ],
  },
  "Tremolo in time": {
    desc: "Tremolo in time with the song",
    sliders: [
      row("Rate", "", 0, 5, 3, "1/1,1/2,1/4,1/8,1/16,1/32"),
      row("Depth", "%", 0, 100, 60),
      row("Shape", "", 0, 3, 0, SHAPES),
    ],
  },
  Echo: {
    desc: "Echo with feedback and darker repeats",
    sliders: [
      row("Time", "ms", 20, 2000, 350),
      row("Feedback", "%", 0, 95, 40),
      row("Tone", "Hz", 500, 16000, 4000),
      row("Mix", "%", 0, 100, 30),
    ],
  },
  "Bit crusher": {
    desc: "Bit crusher: fewer bits, a lower sample rate",
    sliders: [
      row("Bits", "", 1, 16, 8),
      row("Rate", "Hz", 500, 48000, 8000),
      row("Mix", "%", 0, 100, 100),
    ],
  },
  "Resonant filter": {
    desc: "Resonant filter with a slow sweep",
    sliders: [
      row("Cutoff", "Hz", 40, 16000, 1200),
      row("Resonance", "", 0.5, 20, 4),
      row("Type", "", 0, 2, 0, "Low-pass,High-pass,Band-pass"),
      row("Sweep", "%", 0, 100, 0),
      row("Sweep speed", "Hz", 0.05, 5, 0.3),
    ],
  },
  "Ladder filter in time": {
    desc: "Ladder filter that sweeps in time with the song",
    sliders: [
      row("Cutoff", "Hz", 40, 12000, 800),
      row("Resonance", "", 0, 1, 0.6),
      row("Sweep", "octaves", 0, 5, 2),
      row("Sweep length", "beats", 0.25, 16, 4),
      row("Drive", "dB", 0, 24, 0),
    ],
  },
  Compressor: {
    desc: "Compressor with soft knee and a gain reduction meter",
    sliders: [
      row("Threshold", "dB", -60, 0, -18),
      row("Ratio", "", 1, 20, 4),
      row("Attack", "ms", 0.1, 200, 10),
      row("Release", "ms", 5, 2000, 150),
      row("Knee", "dB", 0, 24, 6),
      row("Makeup", "dB", -12, 24, 0),
    ],
  },
  "Look-ahead limiter": {
    desc: "Look-ahead limiter: nothing goes over the ceiling",
    sliders: [
      row("Drive", "dB", 0, 24, 6),
      row("Ceiling", "dB", -12, 0, -0.3),
      row("Release", "ms", 5, 1000, 80),
    ],
  },
  "Noise gate": {
    desc: "Noise gate",
    sliders: [
      row("Threshold", "dB", -80, 0, -40),
      row("Attack", "ms", 0.05, 50, 0.5),
      row("Hold", "ms", 0, 500, 30),
      row("Release", "ms", 5, 2000, 120),
      row("Range", "dB", 0, 90, 60),
    ],
  },
  "Three-band saturation": {
    desc: "Three-band saturation: lows, mids and highs driven on their own",
    sliders: [
      row("Low / mid", "Hz", 40, 1000, 200),
      row("Mid / high", "Hz", 1000, 12000, 3000),
      row("Low drive", "dB", 0, 24, 6),
      row("Mid drive", "dB", 0, 24, 3),
      row("High drive", "dB", 0, 24, 9),
    ],
  },
  "Stereo chorus": {
    desc: "Stereo chorus",
    sliders: [
      row("Rate", "Hz", 0.05, 5, 0.6),
      row("Depth", "ms", 0.5, 15, 4),
      row("Mix", "%", 0, 100, 50),
    ],
  },
  "Auto-pan in time": {
    desc: "Auto-pan in time with the song",
    sliders: [
      row("Length", "beats", 0.25, 8, 1),
      row("Width", "%", 0, 100, 80),
      row("Shape", "", 0, 3, 0, SHAPES),
    ],
  },
  "Stereo reverb": {
    desc: "Stereo reverb",
    sliders: [
      row("Size", "", 0.3, 2, 1),
      row("Decay", "%", 0, 100, 60),
      row("Damping", "%", 0, 100, 40),
      row("Mix", "%", 0, 100, 25),
      row("Low cut", "Hz", 20, 1000, 150),
    ],
  },
  "Pitch shifter": {
    desc: "Pitch shifter with dry/wet",
    sliders: [
      row("Shift (semitones)", "", -24, 24, 7, "", 1),
      row("Fine", "cents", -100, 100, 0),
      row("Window", "ms", 10, 120, 60),
      row("Mix", "%", 0, 100, 100),
    ],
  },
};

describe("slider values", () => {
  it.each([
    ["step 0.25", { step: 0.25 }, 0.5, "0.50"],
    ["step 0.1 with a unit", { step: 0.1, unit: "dB" }, -3, "-3.0 dB"],
    ["step 1", { step: 1 }, 3.4, "3"],
    ["step 0.0001", { step: 0.0001 }, 1, "1.0000"],
    ["no step below 10", {}, 9.996, "10.00"],
    ["no step from 10 on", { unit: "Hz" }, 1234.56, "1234.6 Hz"],
  ])("%s", (_, s, value, text) => {
    expect(sliderValueText(slider(s), value)).toBe(text);
  });

  it("reads a stored value, else the default, also for a hidden slider", () => {
    const hidden = slider({ index: 2, def: 5, hidden: true });
    expect(sliderValue({ s2: 7 }, hidden)).toBe(7);
    expect(sliderValue({ s2: "x" }, hidden)).toBe(5);
    expect(sliderValue(undefined, hidden)).toBe(5);
  });

  it("stores new sliders' defaults and drops removed ones, keeping other settings", () => {
    const params: Record<string, unknown> = { s1: 3, s2: 4, s12: 1, quality: "2x", steps: 4 };
    alignSliders(params, [
      slider({ index: 1, def: 9 }),
      slider({ index: 3, def: -2, hidden: true }),
    ]);
    expect(params).toEqual({ s1: 3, s3: -2, quality: "2x", steps: 4 });
  });
});

describe("the check's status", () => {
  it.each([
    ["an error with a line", "line 12: x", "Not running: Line 12: x", 12],
    ["blanks after the colon", "line 3:   unknown name", "Not running: Line 3: unknown name", 3],
    ["an error without a line", "stack overflow", "Not running: stack overflow", null],
  ])("%s", (_, error, text, line) => {
    expect(checkErrorText(error)).toBe(text);
    expect(errorLine(error)).toBe(line);
  });

  it("reads the text and the answer", () => {
    expect(dspStatus("  \n", { text: "", answer: "line 1: x" })?.text).toBe(
      "Write the code, or start from an example.",
    );
    expect(dspStatus("x", { text: "x", answer: null })).toEqual({ text: "Running", error: false });
    const unavailable = dspStatus("x", { text: "x", answer: "unavailable" });
    expect(unavailable?.error).toBe(false);
    expect(unavailable?.text).toMatch(/module pack/);
    expect(dspStatus("x", { text: "x", answer: "line 2: y" })).toEqual({
      text: "Not running: Line 2: y",
      error: true,
    });
    expect(dspStatus("x", null)).toBeNull();
  });
});

describe("the check while typing", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("sends the latest text when the typing pauses, and while it goes on at most 400 ms after a key", async () => {
    const api = { dspCheck: vi.fn(async () => null) };
    const checker = new DspChecker(api, () => undefined);
    checker.check("a");
    vi.advanceTimersByTime(100);
    checker.check("ab");
    vi.advanceTimersByTime(CHECK_PAUSE_MS - 1);
    expect(api.dspCheck).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(api.dspCheck.mock.calls).toEqual([["ab"]]);
    // Keys every 50 ms, never a pause: the text of 400 ms after the first goes.
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 1; i <= 12; i += 1) {
      checker.check("ab" + "x".repeat(i));
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(api.dspCheck.mock.calls.slice(1)).toEqual([["ab" + "x".repeat(8)]]);
  });

  it("keeps one check in flight, sends the latest text and drops older answers", async () => {
    const waiting: { code: string; answer: (a: string | null) => void }[] = [];
    const api = {
      dspCheck: vi.fn(
        (code: string) =>
          new Promise<string | null>((resolve) => waiting.push({ code, answer: resolve })),
      ),
    };
    const answers: unknown[] = [];
    const checker = new DspChecker(api, (a) => answers.push(a));
    checker.check("a");
    vi.advanceTimersByTime(CHECK_PAUSE_MS);
    checker.check("ab");
    checker.check("abc");
    vi.advanceTimersByTime(CHECK_WAIT_MS);
    expect(waiting.map((w) => w.code)).toEqual(["a"]);
    waiting[0]?.answer("line 1: a");
    await vi.advanceTimersByTimeAsync(0);
    expect(waiting.length).toBe(2);
    expect(waiting[1]?.code).toBe("abc");
    expect(answers).toEqual([]);
    waiting[1]?.answer(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(answers).toEqual([{ text: "abc", answer: null }]);
    expect(api.dspCheck).toHaveBeenCalledTimes(2);
    // A text shown from outside goes at once, and keys typed before it are not sent.
    checker.check("abcd");
    checker.checkNow("other");
    await vi.advanceTimersByTimeAsync(1000);
    expect(waiting.map((w) => w.code)).toEqual(["a", "abc", "other"]);
  });

  it("goes on after a failed check and leaves the answer as it was", async () => {
    let fail = true;
    const api = { dspCheck: vi.fn(async () => (fail ? Promise.reject("busy") : null)) };
    const answers: unknown[] = [];
    const checker = new DspChecker(api, (a) => answers.push(a));
    checker.check("a");
    await vi.advanceTimersByTimeAsync(CHECK_PAUSE_MS);
    expect(api.dspCheck).toHaveBeenCalledTimes(1);
    expect(answers).toEqual([]);
    fail = false;
    checker.check("b");
    await vi.advanceTimersByTimeAsync(CHECK_PAUSE_MS);
    expect(answers).toEqual([{ text: "b", answer: null }]);
  });
});

/** The tokens of a program, line by line, as [token kind, text]. */
function tokens(code: string): [string, string][] {
  const state: DspState = { comment: false };
  const out: [string, string][] = [];
  for (const line of code.split("\n")) {
    const stream = new StringStream(line, 4, 2);
    while (!stream.eol()) {
      const kind = dspToken(stream, state);
      if (kind) out.push([kind, stream.current()]);
      stream.start = stream.pos;
    }
  }
  return out;
}

describe("highlighting", () => {
  it("gives every kind of token its class and carries a block comment across lines", () => {
    const code = [
      "desc: a test",
      "slider1:0<0,1>Mix",
      "@init",
      "x = $pi * 0x1F + .5; /* open",
      "still comment */ y = 2.5;",
      'function f(a) local(b) ( s = "a \\" b"; );',
      "spl0 = fl.svf(spl0) + slider1 + $e; // done",
      "while (tempo) ( loop(3, z += 1); )",
      ' "unterminated',
    ].join("\n");
    const seen = tokens(code);
    expect(seen).toEqual([
      ["meta", "desc: a test"],
      ["meta", "slider1:0<0,1>Mix"],
      ["heading", "@init"],
      ["variable", "x"],
      ["atom", "$pi"],
      ["number", "0x1F"],
      ["number", ".5"],
      ["comment", "/* open"],
      ["comment", "still comment */"],
      ["variable", "y"],
      ["number", "2.5"],
      ["keyword", "function"],
      ["function", "f"],
      ["variable", "a"],
      ["keyword", "local"],
      ["variable", "b"],
      ["variable", "s"],
      ["string", '"a \\" b"'],
      ["atom", "spl0"],
      ["function", "fl.svf"],
      ["atom", "spl0"],
      ["atom", "slider1"],
      ["atom", "$e"],
      ["comment", "// done"],
      ["keyword", "while"],
      ["atom", "tempo"],
      ["keyword", "loop"],
      ["number", "3"],
      ["variable", "z"],
      ["number", "1"],
      ["string", '"unterminated'],
    ]);
  });
});
