import { describe, expect, it } from "vitest";
import { controlForSetting, settingValue, splitTarget } from "./catalogue";
import { formatConnection, parseConnection } from "./connection";
import { layoutDefault, pruneCableBends } from "./graph";
import { uniqueId } from "./ids";
import { prunePresetValues } from "./presets";
import type { Project } from "./types";

describe("connection texts", () => {
  it.each([
    ["synth->reverb", { from: "synth", to: "reverb", port: "" }, "synth -> reverb"],
    ["a -> b -> c", { from: "a", to: "b", port: "" }, "a -> b"],
    [
      "split.low -> comp.side",
      { from: "split", fromPort: "low", to: "comp", port: "side" },
      "split.low -> comp.side",
    ],
    ["lonely", { from: "lonely", to: "", port: "" }, "lonely -> "],
    [{ from: "blend", to: "out" }, { from: "blend", to: "out", port: "" }, "blend -> out"],
    [
      { from: "split . low", to: " comp.sc" },
      { from: "split", fromPort: "low", to: "comp", port: "sc" },
      "split.low -> comp.sc",
    ],
    [{ from: 3 }, { from: "", to: "", port: "" }, " -> "],
  ])("%j", (text, record, canonical) => {
    expect(parseConnection(text)).toEqual(record);
    expect(formatConnection(parseConnection(text))).toBe(canonical);
  });
});

describe("uniqueId", () => {
  it.each([
    [["lowpass"], "Low Pass!", "lowpass2"],
    [[], "EQ / Filter", "eqfilter"],
    [[], "!!!", "item"],
    [["lfo", "lfo2"], "lfo", "lfo3"],
    [["filter"], "filter", "filter2"],
  ])("taken %j, base %s -> %s", (taken, base, id) => {
    expect(uniqueId(taken, base)).toBe(id);
  });
});

describe("settingValue", () => {
  const wave = { name: "wave", default: 0, choices: ["sine", "saw"] };
  const gain = { name: "gain", default: 0.5 };
  it.each([
    [{ wave: "saw" }, wave, 1],
    [{ wave: "square" }, wave, 0],
    [{ wave: true }, wave, 1],
    [{ wave: false }, wave, 0],
    [{ gain: 0.25 }, gain, 0.25],
    [{}, gain, 0.5],
    [undefined, gain, 0.5],
  ])("params %j -> %d", (params, setting, value) => {
    expect(settingValue({ id: "n", params }, setting)).toBe(value);
  });
});

describe("targets", () => {
  it("splits at the first dot only", () => {
    expect(splitTarget("synth.osc1.level")).toEqual({ node: "synth", param: "osc1.level" });
    expect(splitTarget("drive")).toEqual({ control: "drive" });
  });

  it("finds the first control driving a setting", () => {
    const project: Project = {
      parameters: [
        { id: "a", targets: [{ node: "x", param: "gain" }] },
        { id: "b", targets: [{ node: "f", param: "cutoff" }] },
        { id: "c", targets: [{ node: "f", param: "cutoff" }] },
      ],
    };
    expect(controlForSetting(project, "f", "cutoff")?.id).toBe("b");
    expect(controlForSetting(project, "f", "q")).toBeUndefined();
  });
});

describe("store repairs on the graph and presets", () => {
  it("places blocks without a position by depth and keeps the others", () => {
    const project: Project = {
      graph: {
        nodes: [
          { id: "in", type: "input" },
          { id: "a", type: "drive" },
          { id: "b", type: "delay" },
          { id: "out", type: "output" },
        ],
        connections: ["in -> a", "in -> b", "a -> out", "b -> out"],
      },
      editor: { positions: { in: [5, 5] } },
    };
    layoutDefault(project);
    expect(project.editor.positions).toEqual({
      in: [5, 5],
      a: [230, -60],
      b: [230, 60],
      out: [460, 0],
    });
  });

  it("drops routes of gone cables and the emptied record", () => {
    const project: Project = {
      graph: { connections: ["a->b"] },
      editor: { cables: { "a -> b": { x: 3 }, "a -> c": { y: 1 } } },
    };
    expect(pruneCableBends(project)).toBe(true);
    expect(project.editor.cables).toEqual({ "a -> b": { x: 3 } });
    project.graph.connections = [];
    pruneCableBends(project);
    expect(project.editor).toEqual({});
  });

  it("drops preset values of gone controls", () => {
    const project: Project = {
      parameters: [{ id: "a" }],
      presets: [{ name: "P", values: { a: 1, gone: 2 } }],
    };
    expect(prunePresetValues(project)).toBe(true);
    expect(project.presets[0].values).toEqual({ a: 1 });
    expect(prunePresetValues(project)).toBe(false);
  });
});
