import { describe, expect, it } from "vitest";
import type { SettingDescriptor } from "../../model/types";
import {
  choiceLabel,
  formatSetting,
  isLogSetting,
  nodeTitle,
  paletteVariants,
  settingLabel,
  settingVisible,
} from "./index";

const setting = (fields: Partial<SettingDescriptor>): SettingDescriptor => ({
  name: "x",
  default: 0,
  ...fields,
});

describe("formatSetting", () => {
  it.each([
    [setting({ min: 0, max: 1 }), 0.5, "50 %"],
    [setting({ min: -1, max: 1 }), -0.25, "-25 %"],
    [setting({ name: "ratio", min: 1, max: 20 }), 4, "4.0:1"],
    [setting({ min: 1, max: 16 }), 3.4, "3"],
    [setting({ min: 0, max: 10 }), 3.44, "3.4"],
    [setting({ unit: "Hz", min: 20, max: 20000 }), 999, "999 Hz"],
    [setting({ unit: "Hz", min: 20, max: 20000 }), 1000, "1.00 kHz"],
    [setting({ unit: "Hz", min: 20, max: 20000 }), 12000, "12.0 kHz"],
    [setting({ unit: "ms", min: 1, max: 2000 }), 999.5, "999.5 ms"],
    [setting({ unit: "ms", min: 1, max: 2000 }), 1500, "1.50 s"],
    [setting({ unit: "dB", min: -60, max: 0 }), -3, "-3.00 dB"],
    [setting({ unit: "dB", min: -60, max: 0 }), -12, "-12.0 dB"],
    [setting({ min: -24, max: 24 }), 7, "7.00"],
  ])("%o at %d reads %s", (descriptor, value, text) => {
    expect(formatSetting(descriptor, value)).toBe(text);
  });

  it("counts a range of Hz or time over fifty-fold as logarithmic", () => {
    expect(isLogSetting(setting({ unit: "Hz", min: 20, max: 20000 }))).toBe(true);
    expect(isLogSetting(setting({ unit: "ms", min: 10, max: 400 }))).toBe(false);
    expect(isLogSetting(setting({ unit: "dB", min: 1, max: 1000 }))).toBe(false);
    expect(isLogSetting(setting({ unit: "s", min: 0, max: 10 }))).toBe(false);
  });
});

describe("labels", () => {
  it.each([
    ["filter", "b8.gain", "Band 8 Boost / cut"],
    ["filter", "gain", "Boost / cut"],
    ["filter", "b2.weird", "Band 2 weird"],
    ["modulator", "step12", "Step 12"],
    ["compressor", "lookahead", "Look-ahead"],
    ["compressor", "unknown", "unknown"],
    ["nothere", "gain", "gain"],
  ])("settingLabel(%s, %s) is %s", (type, name, label) => {
    expect(settingLabel(type, name)).toBe(label);
  });

  it.each([
    ["filter", "b3.slope", "48", "48 dB/oct"],
    ["filter", "type", "peak", "Bell"],
    ["delay", "division", "1/16T", "1/16 triplet"],
    ["delay", "division", "1/8D", "1/8 dotted"],
    ["delay", "division", "1/4", "1/4"],
    ["modulator", "retrigger", "off", "Free"],
    ["synth", "mod1.dest", "off", "off"],
    ["synth", "mod1.dest", "osc1.level", "osc1.level"],
  ])("choiceLabel(%s, %s, %s) is %s", (type, name, choice, label) => {
    expect(choiceLabel(type, name, choice)).toBe(label);
  });

  it.each([
    [{ type: "modulator" }, "LFO"],
    [{ type: "modulator", params: { kind: "follower" } }, "Envelope follower"],
    [{ type: "modulator", params: { kind: "steps" } }, "Step sequence"],
    [{ type: "modulator", label: "", params: { kind: "steps" } }, "Step sequence"],
    [{ type: "modulator", label: "Wobble" }, "Wobble"],
    [{ type: "gain" }, "Volume"],
    [{ type: "mystery" }, "mystery"],
  ])("nodeTitle(%o) is %s", (node, title) => {
    expect(nodeTitle(node)).toBe(title);
  });
});

describe("settingVisible", () => {
  const chorus = (choices: Record<string, string>) => (name: string) => choices[name];

  it("hides sync in wah mode, and with it rate and division", () => {
    const wah = chorus({ mode: "wah", sync: "off" });
    expect(settingVisible("chorus", "sync", wah)).toBe(false);
    expect(settingVisible("chorus", "rate", wah)).toBe(false);
    expect(settingVisible("chorus", "division", chorus({ mode: "wah", sync: "on" }))).toBe(false);
    expect(settingVisible("chorus", "pedal", wah)).toBe(true);
  });

  it("follows the controlling choice", () => {
    const choices = chorus({ mode: "chorus", sync: "on" });
    expect(settingVisible("chorus", "rate", choices)).toBe(false);
    expect(settingVisible("chorus", "division", choices)).toBe(true);
    expect(settingVisible("chorus", "stages", choices)).toBe(false);
  });

  it("shows a setting whose controlling setting the block lacks, or that has no rule", () => {
    expect(settingVisible("chorus", "rate", chorus({ mode: "chorus" }))).toBe(true);
    expect(settingVisible("chorus", "mix", chorus({ mode: "wah" }))).toBe(true);
    expect(settingVisible("nothere", "rate", () => "x")).toBe(true);
  });
});

describe("paletteVariants", () => {
  it("offers one variant per kind for a type with kind defaults only", () => {
    expect(paletteVariants("modulator")).toEqual([
      { label: "LFO", settings: { polarity: "bipolar", rate: 1, kind: "lfo" } },
      { label: "Envelope follower", settings: { kind: "follower" } },
      { label: "Step sequence", settings: { polarity: "unipolar", rate: 4, kind: "steps" } },
    ]);
    expect(paletteVariants("compressor").map((v) => v.label)).toEqual([
      "Compressor",
      "Limiter",
      "Gate",
      "Expander",
      "Transient shaper",
    ]);
  });

  it("prefers the palette, and has none for a plain type", () => {
    expect(paletteVariants("filter")[1]).toEqual({
      label: "Cut lows",
      settings: { type: "highpass", freq: 100, slope: "24" },
    });
    expect(paletteVariants("gain")).toEqual([]);
    expect(paletteVariants("nothere")).toEqual([]);
  });
});
