import { describe, expect, it } from "vitest";
import type { SettingDescriptor } from "../../model/types";
import { addBand, removeBand } from "./bands";
import {
  BAND_TYPES,
  bandResponseDb,
  biquadResponseDb,
  curveDb,
  curvePath,
  readBand,
  type Band,
} from "./response";

const band = (b: Partial<Band>): Band => ({
  type: "peak",
  freq: 1000,
  q: 1,
  gain: 0,
  slope: 0,
  ...b,
});

describe("the response of the bands", () => {
  it("is flat for one flat bell", () => {
    expect(curveDb([band({})]).every((db) => Math.abs(db) < 1e-9)).toBe(true);
  });

  it.each<[string, Band, number, number, number]>([
    ["a +6 dB bell at 1 kHz", band({ gain: 6 }), 1000, 6, 0.05],
    ["a tilt of +6 at 20 Hz", band({ type: "tilt", gain: 6 }), 20, -3, 0.2],
    ["a tilt of +6 at 20 kHz", band({ type: "tilt", gain: 6 }), 20000, 3, 0.2],
    [
      "a 48 dB/oct low-pass at its frequency",
      band({ type: "lowpass", q: 0.707, slope: 2 }),
      1000,
      -3,
      0.5,
    ],
    [
      "a 12 dB/oct high-pass at its frequency",
      band({ type: "highpass", q: 0.7071 }),
      1000,
      -3,
      0.05,
    ],
    ["an all-pass", band({ type: "allpass" }), 3000, 0, 0],
    ["a band-pass at its centre", band({ type: "bandpass" }), 1000, 0, 0.01],
    ["a notch at its centre", band({ type: "notch" }), 1000, -180, 0],
  ])("%s", (_, b, f, expected, tolerance) => {
    const db = bandResponseDb(b, f);
    if (expected === -180) expect(db).toBeLessThan(-60);
    else expect(Math.abs(db - expected)).toBeLessThanOrEqual(tolerance);
  });

  it("falls 48 dB per octave above a steep low-pass", () => {
    const lp = band({ type: "lowpass", q: 0.707, slope: 2 });
    const drop = bandResponseDb(lp, 4000) - bandResponseDb(lp, 8000);
    // The digital filter falls a little faster as it nears half the rate.
    expect(drop).toBeGreaterThan(45);
    expect(drop).toBeLessThan(55);
    const lp24 = band({ type: "lowpass", q: 0.707, slope: 1 });
    expect(bandResponseDb(lp24, 1000)).toBeCloseTo(-3, 0);
  });

  it("lets the resonance act on the last section only", () => {
    const plain = bandResponseDb(band({ type: "lowpass", q: 0.7071, slope: 1 }), 1000);
    const sharp = bandResponseDb(band({ type: "lowpass", q: 4, slope: 1 }), 1000);
    expect(sharp - plain).toBeGreaterThan(10);
  });

  it("holds the sum within ±36 dB and writes a path of 121 points", () => {
    const loud = Array.from({ length: 8 }, () => band({ gain: 24, q: 0.1 }));
    const db = curveDb(loud);
    expect(Math.max(...db)).toBe(36);
    const path = curvePath(loud);
    expect(path.split(" L").length).toBe(121);
    expect(path.startsWith("M0.0 ")).toBe(true);
    expect(path.endsWith(" ")).toBe(false);
    expect(path).toContain("L300.0 ");
  });

  it("keeps the frequency within 10 Hz and 0.49 of the rate", () => {
    expect(biquadResponseDb("peak", 1, 1, 6, 10)).toBeCloseTo(6, 1);
    expect(biquadResponseDb("peak", 40000, 1, 6, 0.49 * 48000)).toBeCloseTo(6, 1);
  });
});

const choiceOf = (name: string, choices: string[], def: number): SettingDescriptor => ({
  name,
  default: def,
  choices,
  min: 0,
  max: choices.length - 1,
});
const SETTINGS: SettingDescriptor[] = [
  { name: "bands", default: 1, min: 1, max: 8 },
  ...Array.from({ length: 8 }, (_, i) => {
    const p = i === 0 ? "" : `b${i + 1}.`;
    return [
      choiceOf(`${p}type`, [...BAND_TYPES], 4),
      { name: `${p}freq`, default: 1000, min: 10, max: 22000, unit: "Hz" },
      { name: `${p}q`, default: 0.707, min: 0.1, max: 18 },
      { name: `${p}gain`, default: 0, min: -24, max: 24, unit: "dB" },
      choiceOf(`${p}slope`, ["12", "24", "48"], 0),
    ];
  }).flat(),
];

describe("the bands of a block", () => {
  it("reads stored names, indexes and defaults; an unknown type is a bell", () => {
    const node = {
      params: { type: "lowpass", slope: "48", "b2.type": 1, "b3.type": 42, bands: 3 },
    };
    expect(readBand(node, SETTINGS, 0)).toEqual({
      type: "lowpass",
      freq: 1000,
      q: 0.707,
      gain: 0,
      slope: 2,
    });
    expect(readBand(node, SETTINGS, 1).type).toBe("highpass");
    expect(readBand(node, SETTINGS, 2).type).toBe("peak");
  });

  it("adds bands up to eight", () => {
    const project = { graph: { nodes: [{ id: "eq", type: "filter", params: {} }] } };
    const added = Array.from({ length: 8 }, () => addBand(project, "eq", SETTINGS));
    expect(added).toEqual([1, 2, 3, 4, 5, 6, 7, -1]);
    const params = project.graph.nodes[0]?.params as Record<string, unknown>;
    expect(params.bands).toBe(8);
    expect(params["b2.freq"]).toBe(100);
    expect(params["b8.freq"]).toBe(10000);
    expect(params["b4.slope"]).toBe("12");
  });

  it("adds a band where the user double-clicked", () => {
    const project = { graph: { nodes: [{ id: "eq", type: "filter", params: { bands: 2 } }] } };
    expect(addBand(project, "eq", SETTINGS, { freq: 3210.6, gain: -5 })).toBe(2);
    expect(project.graph.nodes[0]?.params).toMatchObject({
      bands: 3,
      "b3.freq": 3211,
      "b3.gain": -5,
      "b3.type": "peak",
      "b3.q": 1,
    });
  });

  it("moves band 3 to band 2's names when band 2 of 3 goes, with its controls and modulations", () => {
    const project = {
      graph: {
        nodes: [
          {
            id: "eq",
            type: "filter",
            params: {
              bands: 3,
              freq: 100,
              "b2.freq": 1000,
              "b2.gain": 3,
              "b3.freq": 8000,
              "b3.type": "highshelf",
            },
          },
        ],
      },
      parameters: [
        {
          id: "bell",
          targets: [
            { node: "eq", param: "b2.gain" },
            { node: "other", param: "b2.gain" },
          ],
        },
        { id: "air", targets: [{ node: "eq", param: "b3.freq" }] },
      ],
      modulations: [
        { source: "lfo", target: "eq.b2.freq", amount: 0.5 },
        { source: "lfo", target: "eq.b3.freq", amount: 0.2 },
      ],
    };
    expect(removeBand(project, "eq", SETTINGS, 1)).toBe(0);
    expect(project.graph.nodes[0]?.params).toEqual({
      bands: 2,
      freq: 100,
      "b2.freq": 8000,
      "b2.type": "highshelf",
    });
    expect(project.parameters).toEqual([
      { id: "bell", targets: [{ node: "other", param: "b2.gain" }] },
      { id: "air", targets: [{ node: "eq", param: "b2.freq" }] },
    ]);
    expect(project.modulations).toEqual([{ source: "lfo", target: "eq.b2.freq", amount: 0.2 }]);
  });

  it("leaves a flat bell when the only band goes", () => {
    const project: {
      graph: { nodes: { id: string; params: Record<string, unknown> }[] };
      modulations?: unknown[];
    } = {
      graph: { nodes: [{ id: "eq", params: { type: "lowpass", freq: 300, gain: 4 } }] },
      modulations: [{ source: "lfo", target: "eq.freq", amount: 1 }],
    };
    expect(removeBand(project, "eq", SETTINGS, 0)).toBe(0);
    expect(project.graph.nodes[0]?.params).toEqual({ bands: 1, type: "peak", gain: 0 });
    expect(project.modulations).toBeUndefined();
  });
});
