import { describe, expect, it } from "vitest";
import type { Control, ModuleDescriptor, Project } from "../model/types";
import {
  addOption,
  convertToContinuous,
  convertToStepped,
  deleteControl,
  dropIndex,
  dropSlot,
  newControl,
  removeOption,
  valueText,
  widgetOf,
} from "./model";

const modules: ModuleDescriptor[] = [
  {
    type: "filter",
    params: [
      { name: "freq", min: 20, max: 20000, default: 1000, unit: "Hz", choices: [] },
      { name: "type", min: 0, max: 2, default: 0, choices: ["lp", "hp", "bp"] },
    ],
  },
];
const project = (parameters: Control[] = [], params: Record<string, unknown> = {}): Project => ({
  graph: { nodes: [{ id: "f", type: "filter", params }], connections: [] },
  parameters,
});

describe("controls", () => {
  it("names a new control after the first free id", () => {
    expect(newControl(project([{ id: "control" }, { id: "control3" }])).id).toBe("control2");
    expect(newControl(project()).id).toBe("control");
  });

  it("turns a continuous control without targets into on/off and back", () => {
    const control = newControl(project());
    convertToStepped(control);
    expect(control).toEqual({
      id: "control",
      name: "New control",
      labels: ["Off", "On"],
      default: 0,
      targets: [],
    });
    convertToContinuous(control, project(), modules);
    expect(control).toMatchObject({ min: 0, max: 100, unit: "%", default: 50, decimals: 0 });
    expect(control.labels).toBeUndefined();
  });

  it("takes the first target's setting when it becomes continuous, keeping its direction", () => {
    const control: Control = {
      id: "c",
      labels: ["a", "b"],
      default: 1,
      targets: [{ node: "f", param: "freq", values: [2000, 20] }],
    };
    convertToContinuous(control, project([control], { freq: 500 }), modules);
    expect(control).toMatchObject({ min: 20, max: 2000, unit: "Hz", decimals: 0, taper: "log" });
    expect(control.default).toBe(500);
    expect(control.targets).toEqual([{ node: "f", param: "freq", from: 2000, to: 20 }]);
  });

  it("keeps a stepped target's ends and drops its other fields", () => {
    const control: Control = {
      id: "c",
      min: 0,
      max: 1,
      taper: "slow",
      targets: [{ node: "f", param: "freq", from: 100, to: 900, scale: "log", skew: 2 }],
    };
    convertToStepped(control);
    expect(control.targets).toEqual([{ node: "f", param: "freq", values: [100, 900] }]);
    expect(control.taper).toBeUndefined();
  });

  it("removes and adds options with the targets' values", () => {
    const control: Control = {
      id: "c",
      labels: ["a", "b", "c"],
      default: 2,
      targets: [
        { node: "f", param: "type", values: [0, 1, 2] },
        { node: "g", param: "x" },
      ],
    };
    removeOption(control, 2);
    expect(control.labels).toEqual(["a", "b"]);
    expect(control.default).toBe(1);
    expect(control.targets?.[0].values).toEqual([0, 1]);
    removeOption(control, 0);
    expect(control.labels).toEqual(["a", "b"]);
    addOption(control);
    expect(control.labels).toEqual(["a", "b", "Option 3"]);
    expect(control.targets?.[0].values).toEqual([0, 1, 1]);
    expect(control.targets?.[1].values).toEqual([0]);
  });

  it.each([
    [{ labels: ["a", "b", "c", "d", "e"] }, "menu"],
    [{ labels: ["a", "b", "c", "d"] }, "selector"],
    [{ labels: ["a", "b"], widget: "knob" }, "selector"],
    [{ labels: ["a", "b"], widget: "rotary" }, "rotary"],
    [{ min: 0, max: 1 }, "knob"],
    [{ min: 0, max: 1, widget: "menu" }, "knob"],
    [{ widget: "slider" }, "slider"],
  ])("draws %j as %s", (fields, kind) => {
    expect(widgetOf({ id: "c", ...fields } as Control)).toBe(kind);
  });

  it("words values by the labels or the unit", () => {
    expect(valueText({ id: "c", labels: ["Off", "On"] }, 1.2)).toBe("On");
    expect(valueText({ id: "c", labels: ["Off", "On"] }, 4)).toBe("");
    expect(valueText({ id: "c", min: 0, max: 100, unit: "%", decimals: 0 }, 42.4)).toBe("42 %");
  });

  it.each([
    // [from, row, upper half, moves to]
    [1, 1, true, null],
    [1, 1, false, null],
    [1, 2, true, null],
    [1, 0, true, 0],
    [0, 2, false, 2],
    [2, 0, false, 1],
  ])("drops control %i on row %i (upper %s) at %s", (from, row, upper, to) => {
    expect(dropIndex(from, dropSlot(row, upper))).toBe(to);
  });

  it("deletes a control with the rules and modulations that name it", () => {
    const p = project([
      { id: "a", labels: ["x", "y"] },
      { id: "b", visibleWhen: { param: "a", equals: 1 } },
    ]);
    p.graph.nodes.push({ id: "m", type: "modulator" });
    p.modulations = [{ source: "m", target: "a", amount: 0.5 }];
    deleteControl(p, "a");
    expect(p.parameters).toEqual([{ id: "b" }]);
    expect(p.modulations).toBeUndefined();
  });
});
