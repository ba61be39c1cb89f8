import { describe, expect, it } from "vitest";
import { uniquePresetName } from "../../model/presets";
import {
  buttonPositions,
  buttonStyle,
  groupScaled,
  knobStyle,
  marksEdited,
  setButtonStyle,
  setMarksEdited,
  stretchLine,
} from "./lookModel";
import {
  chooserColour,
  gradientAngle,
  gradientLine,
  meterSources,
  newBinding,
  parseNumber,
  rebind,
  setSide,
  switchFill,
  withAlphaOf,
} from "./model";

describe("typed numbers and colours", () => {
  it.each([
    ["1,5", 1.5],
    ["1.5", 1.5],
    [" -20 ", -20],
    [".5", 0.5],
    ["abc", null],
    ["1a", null],
    ["", null],
    ["-", null],
  ])("%j -> %j", (text, value) => {
    expect(parseNumber(text)).toBe(value);
  });

  it("keeps the alpha of an eight-digit colour through the chooser", () => {
    expect(chooserColour("#11223380")).toBe("#112233");
    expect(withAlphaOf("#ff0000", "#11223380")).toBe("#ff000080");
    expect(withAlphaOf("#ff0000", "#112233")).toBe("#ff0000");
    expect(chooserColour("#abc")).toBe("#aabbcc");
    expect(chooserColour("red")).toBe("#000000");
  });
});

describe("fills", () => {
  it("turns a solid red into a linear gradient and sets its angle", () => {
    const linear = switchFill("#ff0000", "linear");
    expect(linear).toEqual({
      linear: [0, 0, 0, 1],
      stops: [
        [0, "#ff0000"],
        [1, "#141418"],
      ],
    });
    expect(gradientAngle(linear.linear)).toBe(0);
    expect(gradientLine(90)).toEqual([0, 0.5, 1, 0.5]);
    expect(gradientAngle(gradientLine(90))).toBe(90);
    expect(gradientLine(45)).toEqual([0.146, 0.146, 0.854, 0.854]);
  });

  it("switches between kinds keeping the stops", () => {
    const radial = switchFill(switchFill("#00ff00", "linear"), "radial");
    expect(radial.radial).toEqual([0.5, 0.5, 0.7]);
    expect(switchFill(radial, "solid")).toBe("#00ff00");
  });
});

describe("position and size", () => {
  it.each([
    [
      "W of a group doubled stores its content",
      { type: "group", w: 100, h: 50, children: [] },
      "w",
      200,
      { w: 200, h: 100, content: [100, 50] },
    ],
    [
      "H of a 100 x 50 image to 25 sets W to 50",
      { type: "image", w: 100, h: 50 },
      "h",
      25,
      { w: 50, h: 25 },
    ],
    ["a rectangle changes one side", { type: "rect", w: 100, h: 50 }, "w", 30, { w: 30, h: 50 }],
    [
      "a rectangle asked to keep its ratio",
      { type: "rect", w: 100, h: 50, keepRatio: true },
      "w",
      30,
      { w: 30, h: 15 },
    ],
    ["at least 1", { type: "rect", w: 100, h: 50 }, "h", 0, { h: 1 }],
  ] as const)("%s", (_, layer, side, value, expected) => {
    const copy: Record<string, unknown> = JSON.parse(JSON.stringify(layer));
    setSide(copy, side, value);
    expect(copy).toMatchObject(expected);
  });
});

describe("bindings", () => {
  const project = {
    parameters: [{ id: "drive" }, { id: "mix" }],
    graph: { nodes: [{ id: "comp", type: "compressor" }] },
  };

  it("binds opacity to the first control from 20 % to 100 %", () => {
    expect(newBinding("opacity", project)).toEqual({ param: "drive", from: 0.2, to: 1 });
    expect(newBinding("visible", project)).toEqual({ param: "drive", equals: 1 });
  });

  it("keeps from and to when it follows the output level instead", () => {
    const binding = { param: "drive", from: 0.2, to: 1, curve: 2 };
    expect(rebind(binding, { meter: "out.peak" })).toEqual({
      meter: "out.peak",
      from: 0.2,
      to: 1,
      curve: 2,
    });
  });

  it("lists the fixed meters and each block's own", () => {
    const sources = meterSources(project, [{ type: "compressor", meters: ["gr"], params: [] }]);
    expect(sources[0]).toEqual(["out.peak", "Output level"]);
    expect(sources.at(-1)).toEqual(["comp.gr", "Compressor: gain reduction"]);
  });
});

describe("look editors", () => {
  it("replaces a knob's style: Drawn -> Filmstrip -> Drawn loses the colours", () => {
    const layer: Record<string, unknown> = {
      style: { kind: "vector", arc: { color: "#ff0000", width: 4 } },
    };
    layer.style = knobStyle("filmstrip");
    expect(layer.style).toEqual({ kind: "filmstrip", frames: 64 });
    layer.style = knobStyle("vector");
    expect(layer.style).toEqual({ kind: "vector" });
  });

  it("gives a button one image state per option, and tells when a rebind leaves them short", () => {
    const project = {
      parameters: [
        { id: "mode", labels: ["A", "B", "C"] },
        { id: "on", labels: ["Off", "On"] },
      ],
    };
    const layer: Record<string, unknown> = { type: "button", param: "mode", h: 30 };
    setButtonStyle(layer, "images", buttonPositions(layer, project).length);
    expect(layer.states).toEqual([{ type: "image" }, { type: "image" }, { type: "image" }]);
    expect(buttonStyle(layer)).toBe("images");
    layer.param = "on";
    expect(buttonPositions(layer, project)).toHaveLength(2);
    setButtonStyle(layer, "colours", 2);
    expect(layer.states).toEqual([
      { type: "rect", radius: 15, fill: "#2a2d33" },
      { type: "rect", radius: 15, fill: "#a855f7" },
    ]);
    expect(buttonPositions({ type: "switch" }, project)).toEqual(["Off", "On"]);
  });

  it("toggles the preset name's format", () => {
    const layer: Record<string, unknown> = { type: "presetName" };
    expect(marksEdited(layer)).toBe(true);
    setMarksEdited(layer, false);
    expect(layer.format).toBe("{name}");
    expect(marksEdited(layer)).toBe(false);
    setMarksEdited(layer, true);
    expect(layer).not.toHaveProperty("format");
  });

  it.each([
    ["a fitted image with aspect 1.5", { fit: "contain", aspect: 1.5 }, "1.50"],
    ["a stretched one", { aspect: 1.5 }, null],
    ["a fitted one without aspect", { fit: "cover" }, null],
  ])("stretch line: %s", (_, layer, line) => {
    expect(stretchLine(layer)).toBe(line);
  });

  it.each([
    ["200 x 100 drawn at 300 x 100", { content: [200, 100], w: 300, h: 100 }, [150, 100]],
    ["drawn at its content size", { content: [200, 100], w: 200, h: 100 }, null],
    ["without content", { w: 300, h: 100 }, null],
  ])("group scale: %s", (_, layer, scaled) => {
    expect(groupScaled(layer)).toEqual(scaled);
  });
});

describe("uniquePresetName", () => {
  it("appends the first free number", () => {
    const project = { presets: [{ name: "New preset" }, { name: "New preset 2" }] };
    expect(uniquePresetName(project, "New preset")).toBe("New preset 3");
    expect(uniquePresetName(project, "Warm")).toBe("Warm");
    expect(uniquePresetName({}, "New preset")).toBe("New preset");
  });
});
