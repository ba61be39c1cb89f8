import { describe, expect, it } from "vitest";
import { migrateInstruments, migrateLogTargets } from "./migrate";
import type { Project } from "./types";

const oneBlock = (
  type: string,
  params: object,
  targets: object[] = [],
  data?: object,
): Project => ({
  graph: { nodes: [{ id: "s", type, params, ...(data ? { data } : {}) }] },
  parameters: [{ id: "c", targets }],
});

describe("migrateLogTargets", () => {
  it.each([
    ["full range", { min: 20, max: 20000 }, { from: 20, to: 20000 }, "log", false, true],
    ["ends absent", { min: 20, max: 20000 }, {}, "log", false, true],
    ["from 100", { min: 20, max: 20000 }, { from: 100, to: 20000 }, undefined, true, false],
    ["skew 2", { min: 20, max: 20000 }, { skew: 2 }, undefined, true, false],
    ["slow kept", { min: 20, max: 20000, taper: "slow" }, {}, "slow", false, true],
    ["labels", { labels: ["a", "b"] }, {}, undefined, true, false],
  ])("%s", (_, control, target, taper, keepsScale, changed) => {
    const project: Project = {
      parameters: [
        {
          id: "c",
          ...control,
          targets: [{ node: "f", param: "x", scale: "log", skew: 1, ...target }],
        },
      ],
    };
    expect(migrateLogTargets(project)).toBe(changed);
    expect(project.parameters[0].taper).toBe(taper);
    expect(project.parameters[0].targets[0].scale === "log").toBe(keepsScale);
  });
});

describe("migrateInstruments", () => {
  it("turns numeric fm ratios into octaves, semitones and cents", () => {
    const project = oneBlock("fm", { "op2.ratio": 3, "op3.ratio": 0 });
    expect(migrateInstruments(project)).toBe(true);
    const p = project.graph.nodes[0].params;
    expect(project.graph.nodes[0].type).toBe("synth");
    expect(p["osc2.octave"]).toBe("+2");
    expect(p["osc2.semi"]).toBe(-5);
    expect(p["osc2.fine"]).toBeCloseTo(1.955, 3);
    expect(p["osc2.level"]).toBe(0);
    expect(p["osc3.octave"]).toBe("-1");
    expect(p["osc1.octave"]).toBe("0");
    expect(p["fm.2to1"]).toBe(0.5);
    expect(p["layout.oscillators"]).toBe("2");
    expect(p["layout.filters"]).toBe("0");
    expect(p["layout.envelopes"]).toBe("1");
  });

  it("renames fm targets and drops the operator-only ones", () => {
    const project = oneBlock("fm", { glide: 0.1, "env1.attack": 0.2, envelope: 3 }, [
      { node: "s", param: "op2.level" },
      { node: "s", param: "op2.ratio" },
      { node: "s", param: "fm.2to1" },
      { node: "s", param: "glide" },
      { node: "other", param: "op1.ratio" },
    ]);
    migrateInstruments(project);
    const p = project.graph.nodes[0].params;
    expect(p.glide).toBe(0.1);
    expect(p["env1.attack"]).toBe(0.2);
    expect(p.envelope).toBeUndefined();
    expect(project.parameters[0].targets.map((t: { param: string }) => t.param)).toEqual([
      "osc2.level",
      "glide",
      "op1.ratio",
    ]);
  });

  it("converts a flat synth through the analog conversion", () => {
    const project = oneBlock(
      "synth",
      {
        osc1Wave: "square",
        cutoff: 800,
        filterType: "highpass",
        oscMix: 0.3,
        lfoTarget: "cutoff",
        lfoAmount: 0.5,
        glide: 0.2,
        junk: 1,
      },
      [
        { node: "s", param: "cutoff" },
        { node: "s", param: "oscMix" },
      ],
    );
    expect(migrateInstruments(project)).toBe(true);
    const p = project.graph.nodes[0].params;
    expect(p).toMatchObject({
      "osc1.wave": "pulse",
      "filter1.cutoff": 800,
      "filter1.type": "highpass12",
      "osc1.level": 0.7,
      "osc2.level": 0.3,
      "mod1.source": "lfo1",
      "mod1.dest": "filter1.cutoff",
      "mod1.amount": 0.15,
      "layout.oscillators": "2",
      "osc1.type": "analog",
      glide: 0.2,
    });
    expect(p.junk).toBeUndefined();
    expect(project.parameters[0].targets).toEqual([{ node: "s", param: "filter1.cutoff" }]);
  });

  it("moves an analog oscillator's fm amount onto its route", () => {
    const project = oneBlock("va", { "osc1.fm": 0.6, "osc2.fm": 0.9, cutoff: 1 }, [
      { node: "s", param: "osc1.fm" },
    ]);
    migrateInstruments(project);
    const p = project.graph.nodes[0].params;
    expect(p["fm.2to1"]).toBeCloseTo(0.8);
    expect(p["fm.3to2"]).toBe(1);
    expect(p["osc1.fm"]).toBeUndefined();
    expect(p["osc3.type"]).toBe("analog");
    expect(project.parameters[0].targets[0].param).toBe("fm.2to1");
  });

  it("renames wavetable oscillators", () => {
    const project = oneBlock("wavetable", { "wt2.position": 0.4 }, [
      { node: "s", param: "wt2.position" },
    ]);
    migrateInstruments(project);
    expect(project.graph.nodes[0].params).toMatchObject({
      "osc2.position": 0.4,
      "layout.oscillators": "1",
      "osc1.type": "wavetable",
    });
    expect(project.parameters[0].targets[0].param).toBe("osc2.position");
  });

  it("moves sampler zones into the first oscillator's samples", () => {
    const zones = [{ file: "assets/samples/a.wav", root: 60 }];
    const project = oneBlock("sampler", { attack: 0.01, resonance: 0.5, drop: 1 }, [], { zones });
    migrateInstruments(project);
    const node = project.graph.nodes[0];
    expect(node.data).toEqual({ samples: [zones] });
    expect(node.params).toMatchObject({
      "osc1.type": "sample",
      "env1.attack": 0.01,
      "filter1.resonance": 0.5,
      "layout.filters": "1",
      "filter1.cutoff": 20000,
    });
    expect(node.params.drop).toBeUndefined();
  });

  it("leaves a current project alone", () => {
    const project = oneBlock("synth", { "osc1.wave": "saw" }, [], undefined);
    project.parameters[0] = {
      id: "c",
      min: 0,
      max: 1,
      targets: [{ node: "s", param: "osc1.wave" }],
    };
    const before = structuredClone(project);
    expect(migrateInstruments(project)).toBe(false);
    expect(migrateLogTargets(project)).toBe(false);
    expect(project).toEqual(before);
  });
});
