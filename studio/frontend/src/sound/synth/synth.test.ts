import { beforeAll, describe, expect, it } from "vitest";
import { choiceLabel, settingLabel } from "../catalogue";
import { synthFixture } from "./fixture";
import { installSynthLabels } from "./labels";
import { layoutSettings, sampleOscillators, synthLayout } from "./layout";
import { assignModulation, clearSlot, MATRIX_FULL, matrixSlots } from "./matrix";
import { applyPattern, currentPattern, patternRoutes } from "./patterns";

const descriptor = synthFixture();

beforeAll(installSynthLabels);

describe("synth labels", () => {
  it.each([
    ["osc2.fmAmount", "Osc 2 FM amount"],
    ["mod1.via", "Mod 1 Scaled by"],
    ["mod12.amount", "Mod 12 Amount"],
    ["fm.2to1", "Osc 2 into Osc 1"],
    ["filter1.keyTrack", "Filter 1 Key follow"],
    ["env3.attack", "Env 3 Attack"],
    ["sub.level", "Sub Level"],
    ["layout.lfos", "LFOs"],
    ["drift", "Analog drift"],
    ["osc1.unknown", "Osc 1 unknown"],
    ["mystery", "mystery"],
  ])("%s reads %s", (setting, label) => {
    expect(settingLabel("synth", setting)).toBe(label);
  });

  it.each([
    ["osc1.type", "fm", "FM"],
    ["mod1.source", "env1", "Volume envelope"],
    ["mod3.dest", "filter1.cutoff", "Filter 1 Cutoff"],
    ["mod3.dest", "off", "Off"],
    ["routing", "serial", "Series"],
    ["osc1.table", "strange", "strange"],
  ])("choice %s = %s reads %s", (setting, choice, label) => {
    expect(choiceLabel("synth", setting, choice)).toBe(label);
  });
});

describe("synthLayout", () => {
  it("reads the layout settings by their choice index", () => {
    const node = {
      params: {
        "layout.oscillators": "3",
        "layout.filters": "0",
        "layout.envelopes": "3",
        "layout.lfos": "2",
        "layout.matrix": "off",
        routing: "parallel",
        "osc2.type": "sample",
        "osc4.type": "sample",
      },
    };
    const layout = synthLayout(node, descriptor);
    expect(layout).toEqual({
      oscillators: 3,
      kinds: ["analog", "sample", "analog", "sample", "analog", "analog"],
      filters: 0,
      envelopes: 3,
      lfos: 2,
      matrix: false,
      routing: "parallel",
    });
    expect(sampleOscillators(node, descriptor)).toEqual([2]);
    expect(synthLayout({ params: layoutSettings(layout) }, descriptor)).toEqual(layout);
  });

  it("falls back when the descriptor lacks the settings", () => {
    expect(
      synthLayout({ params: { "layout.oscillators": "5" } }, { type: "synth", params: [] }),
    ).toEqual({
      oscillators: 2,
      kinds: Array(6).fill("analog"),
      filters: 1,
      envelopes: 2,
      lfos: 1,
      matrix: true,
      routing: "serial",
    });
  });
});

describe("assignModulation", () => {
  it("fills the first free slot and turns the matrix on", () => {
    const node = { params: { "layout.matrix": "off", "mod1.source": "lfo1", "mod1.dest": "tune" } };
    expect(assignModulation(node, descriptor, "lfo1", "filter1.cutoff")).toBe(true);
    expect(node.params).toMatchObject({
      "mod2.source": "lfo1",
      "mod2.dest": "filter1.cutoff",
      "mod2.amount": 0.5,
      "mod2.via": "none",
      "layout.matrix": "on",
    });
  });

  it("refuses a pair already there and a full matrix", () => {
    const node = { params: { "mod4.source": "lfo1", "mod4.dest": "tune" } };
    const before = structuredClone(node);
    expect(assignModulation(node, descriptor, "lfo1", "tune")).toBe(false);
    expect(node).toEqual(before);
    const full: { params: Record<string, string> } = { params: {} };
    for (let k = 1; k <= 16; k++) full.params[`mod${k}.source`] = "velocity";
    expect(assignModulation(full, descriptor, "lfo1", "tune")).toBe(false);
    expect(MATRIX_FULL).toBe("All 16 modulation slots are in use, or this one is already there.");
  });

  it("clears a slot back to its defaults", () => {
    const node = { params: { "mod2.source": "key", "mod2.dest": "tune", "mod2.amount": 0.3 } };
    clearSlot(node, 2);
    expect(matrixSlots(node, descriptor)[1]).toEqual({
      k: 2,
      source: "off",
      dest: "off",
      amount: 0,
      via: "none",
    });
  });
});

describe("FM patterns", () => {
  it("names the pattern the routes above 0 form", () => {
    const stack = { params: { "fm.2to1": 0.4, "fm.3to2": 0.2, "fm.1to3": 0 } };
    expect(currentPattern(stack, descriptor, 3)).toBe("stack");
    expect(currentPattern({ params: { ...stack.params, "fm.3to1": 0.1 } }, descriptor, 3)).toBe(
      "custom",
    );
    expect(currentPattern({ params: {} }, descriptor, 3)).toBe("additive");
  });

  it.each([
    ["twoStacks", 2, [], [1, 2]],
    [
      "twoStacks",
      5,
      [
        [2, 1],
        [3, 2],
        [5, 4],
      ],
      [1, 4],
    ],
    [
      "oneToAll",
      3,
      [
        [3, 1],
        [3, 2],
      ],
      [1, 2],
    ],
    ["pairs", 3, [[2, 1]], [1, 3]],
  ] as const)("%s on %d oscillators", (pattern, n, routes, carriers) => {
    expect(patternRoutes(pattern, n)).toEqual({ routes, carriers });
  });

  it("applies pairs on four oscillators, silencing the modulators", () => {
    const node = {
      params: {
        "fm.3to1": 0.5,
        "fm.6to5": 0.2,
        "osc1.level": 0.4,
        "osc2.level": 0.9,
        "osc3.level": 0,
      },
    };
    applyPattern(node, descriptor, "pairs", 4);
    expect(node.params).toEqual({
      "fm.2to1": 0.3,
      "fm.4to3": 0.3,
      "osc1.level": 0.4,
      "osc2.level": 0,
      "osc3.level": 0.7,
      "osc4.level": 0,
    });
    // On four oscillators two stacks make the same routes, and come first.
    expect(currentPattern(node, descriptor, 4)).toBe("twoStacks");
  });
});
