import { describe, expect, it } from "vitest";
import type { Control, ModuleDescriptor, Project, SettingDescriptor } from "../../model/types";
import { newControl } from "../model";
import {
  adoptSetting,
  candidates,
  labelSides,
  newTarget,
  roundNice,
  scalePosition,
  scaleValue,
  targetValue,
} from "./model";

const freq: SettingDescriptor = {
  name: "freq",
  min: 20,
  max: 20000,
  default: 1000,
  unit: "Hz",
  choices: [],
};
const mix: SettingDescriptor = { name: "mix", min: 0, max: 1, default: 0.5, choices: [] };
const mode: SettingDescriptor = { name: "mode", min: 0, max: 1, default: 0, choices: ["a", "b"] };
const fixed: SettingDescriptor = { ...mix, name: "fixed", structural: true };
const modules: ModuleDescriptor[] = [
  { type: "filter", params: [freq, mix, mode, fixed] },
  { type: "input", params: [mix] },
];
const node = { id: "f", type: "filter", params: { freq: 440 } };
const project = (parameters: Control[]): Project => ({
  graph: { nodes: [{ id: "in", type: "input" }, node], connections: [] },
  parameters,
});

describe("destinations", () => {
  it("gives a fresh control the first setting's name and range, and only the first", () => {
    const control = newControl(project([]));
    adoptSetting(control, node, freq);
    expect(control).toMatchObject({
      name: "Frequency",
      min: 20,
      max: 20000,
      unit: "Hz",
      decimals: 0,
      taper: "log",
      default: 440,
    });
    const before = { ...control };
    adoptSetting(control, node, mix);
    expect(control).toEqual(before);
    expect(newTarget(node, freq, control)).toEqual({
      node: "f",
      param: "freq",
      from: 20,
      to: 20000,
    });
  });

  it("offers the settings no other control moves, the row's own included", () => {
    const other: Control = { id: "o", targets: [{ node: "f", param: "mix" }] };
    const mine: Control = { id: "c", targets: [{ node: "f", param: "freq" }] };
    const names = candidates(project([other, mine]), modules, mine).map(
      (c) => `${c.node.id}.${c.setting.name}`,
    );
    expect(names).toEqual(["f.freq", "f.mode"]);
  });

  it.each([
    [mix, [0, 0.5, 1]],
    [mode, [0, 1, 1]],
  ])("spreads three options over %j", (setting, values) => {
    const control: Control = { id: "c", labels: ["a", "b", "c"] };
    expect(newTarget(node, setting, control).values).toEqual(values);
  });

  it.each([
    [{ from: 1000, to: 100, scale: "log" }, 0.5, 316.23],
    [{ from: 1000, to: 100 }, 0.5, 550],
    [{ from: 0, to: 1, skew: 2 }, 0.5, 0.25],
    [{}, 0, 20],
  ])("maps %j at %f", (target, value, expected) => {
    const control: Control = { id: "c", min: 0, max: 1 };
    expect(targetValue(control, target, freq, value)).toBeCloseTo(expected, 1);
  });

  it("gives stepped targets their value per option, held to the list", () => {
    const control: Control = { id: "c", labels: ["a", "b", "c"] };
    expect(targetValue(control, { values: [5, 6, 7] }, mix, 1.4)).toBe(6);
    expect(targetValue(control, { values: [5, 6] }, mix, 2)).toBe(6);
  });

  it("places values on the span bar and reads them back", () => {
    expect(scalePosition(freq, 632.46)).toBeCloseTo(50, 0);
    expect(scalePosition(mode, 1)).toBe(100);
    expect(scalePosition(mix, 2)).toBe(100);
    expect(scaleValue(freq, 0.5)).toBe(632);
    expect(scaleValue(mode, 0.7)).toBe(1);
    expect(roundNice(3.14159)).toBe(3.14);
    expect(roundNice(0.123456)).toBe(0.123);
  });

  it.each([
    [40, 50, ["left", "right"]],
    [50, 40, ["right", "left"]],
    [5, 95, ["right", "left"]],
    [30, 70, ["centre", "centre"]],
  ])("places the texts of handles at %i and %i", (from, to, sides) => {
    expect(labelSides(from, to)).toEqual(sides);
  });
});
