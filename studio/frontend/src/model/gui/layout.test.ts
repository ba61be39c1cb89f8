import { describe, expect, it } from "vitest";
import type { Project } from "../types";
import { duplicateLayer, moveLayerTo, reorderLayer, syncVisibleBinding } from "./edit";
import {
  ancestorScale,
  findLayer,
  flattenLayers,
  isLockedPath,
  layerPath,
  pathIndices,
  unplacedControls,
  worldTransform,
} from "./paths";
import { pruneGuiReferences } from "./repair";
import { controlCellGroup, newLayer, presetBarGroup } from "./templates";

describe("layer paths", () => {
  const gui = {
    layers: [
      { type: "rect" },
      {
        type: "group",
        locked: true,
        x: 10,
        y: 20,
        scale: 2,
        content: [50, 50],
        w: 200,
        h: 100,
        children: [{ type: "knob", param: "a", x: 5, y: 5 }],
      },
    ],
  };
  it("builds and reads paths", () => {
    expect(layerPath([2, 0])).toBe("$.gui.layers[2].children[0]");
    expect(pathIndices("$.gui.layers[2].children[0]")).toEqual([2, 0]);
    expect(findLayer(gui, "$.gui.layers[1].children[0]")?.type).toBe("knob");
    expect(findLayer(gui, "$.gui.layers[3]")).toBeUndefined();
    expect(findLayer(gui, "")).toBeUndefined();
  });
  it("walks depth first and knows locks and scales", () => {
    expect(flattenLayers(gui).map((f) => [f.path, f.depth])).toEqual([
      ["$.gui.layers[0]", 0],
      ["$.gui.layers[1]", 0],
      ["$.gui.layers[1].children[0]", 1],
    ]);
    expect(isLockedPath(gui, "$.gui.layers[1].children[0]")).toBe(true);
    expect(isLockedPath(gui, "$.gui.layers[0]")).toBe(false);
    expect(ancestorScale(gui, "$.gui.layers[1].children[0]")).toEqual([8, 4]);
    expect(worldTransform(gui, "$.gui.layers[1].children[0]")).toEqual({
      x: 50,
      y: 40,
      sx: 8,
      sy: 4,
    });
  });
});

describe("tree edits", () => {
  it("moves a layer into a scaled group keeping its place on screen", () => {
    const gui = {
      layers: [
        { type: "rect", x: 10, y: 10, w: 40, h: 20 },
        { type: "group", x: 100, y: 50, scale: 2, children: [] },
      ],
    };
    const path = moveLayerTo(gui, "$.gui.layers[0]", "$.gui.layers[1]", true);
    expect(path).toBe("$.gui.layers[0].children[0]");
    expect(findLayer(gui, path)).toMatchObject({ x: -45, y: -20, w: 20, h: 10 });
  });

  it("refuses moves into itself or into a non-group", () => {
    const gui = { layers: [{ type: "group", children: [{ type: "rect" }] }, { type: "rect" }] };
    expect(
      moveLayerTo(gui, "$.gui.layers[0]", "$.gui.layers[0].children[0]", false),
    ).toBeUndefined();
    expect(moveLayerTo(gui, "$.gui.layers[0]", "$.gui.layers[1]", true)).toBeUndefined();
    expect(gui.layers).toHaveLength(2);
  });

  it("names copies by appending and keeps the top layer on top", () => {
    const gui = { layers: [{ type: "image", name: "Logo", x: 1 }] };
    const copy = duplicateLayer(gui, "$.gui.layers[0]") as string;
    const again = duplicateLayer(gui, copy) as string;
    expect(findLayer(gui, copy)).toMatchObject({ name: "Logo 2", x: 13, y: 12 });
    expect(findLayer(gui, again)?.name).toBe("Logo 2 2");
    expect(reorderLayer(gui, "$.gui.layers[2]", "up")).toBe("$.gui.layers[2]");
    expect(reorderLayer(gui, "$.gui.layers[2]", "back")).toBe("$.gui.layers[0]");
    expect(gui.layers[0]?.name).toBe("Logo 2 2");
  });

  it("binds visibility only on layers that show the control alone", () => {
    const gui = {
      layers: [
        {
          type: "group",
          children: [
            { type: "knob", param: "a" },
            { type: "slider", param: "b", bind: { visible: { param: "x", equals: 2 } } },
          ],
        },
      ],
    };
    syncVisibleBinding(gui, "a", { param: "mode", equals: 1 });
    expect(gui.layers[0]).not.toHaveProperty("bind");
    expect(findLayer(gui, "$.gui.layers[0].children[0]")?.bind).toEqual({
      visible: { param: "mode", equals: 1 },
    });
    syncVisibleBinding(gui, "b", null);
    expect(findLayer(gui, "$.gui.layers[0].children[1]")).not.toHaveProperty("bind");
  });
});

describe("templates", () => {
  it("centres a knob on a continuous control not yet placed", () => {
    const project: Project = {
      parameters: [{ id: "a" }, { id: "b" }, { id: "mode", labels: ["x", "y"] }],
      gui: { layers: [{ type: "knob", param: "a" }] },
    };
    expect(newLayer("knob", project, [400, 300])).toMatchObject({
      type: "knob",
      x: 160,
      y: 110,
      param: "b",
    });
    expect(newLayer("switch", project, [400, 300]).param).toBe("mode");
    expect(unplacedControls(project).map((c) => c.id)).toEqual(["b", "mode"]);
  });

  it("lays out the preset bar", () => {
    const bar = presetBarGroup(10.4, 20.6);
    expect(bar).toMatchObject({ x: 10, y: 21, w: 280, h: 30, name: "Presets" });
    expect(bar.children.map((c: { type: string; x: number }) => [c.type, c.x])).toEqual([
      ["rect", 0],
      ["presetButton", 0],
      ["presetName", 30],
      ["presetButton", 220],
      ["presetButton", 250],
    ]);
  });

  it("wraps a control's cell into a group with its visibility rule", async () => {
    const project: Project = {
      parameters: [{ id: "a", name: "Drive", visibleWhen: { param: "m" } }],
    };
    const api = { guiControlCell: async () => [{ type: "knob", param: "a" }] };
    const group = await controlCellGroup(api, project, "/d", "a", 3.6, 4);
    expect(group).toMatchObject({
      type: "group",
      name: "Drive",
      x: 4,
      w: 104,
      h: 124,
      bind: { visible: { param: "m" } },
    });
    const failing = {
      guiControlCell: async () => {
        throw "no";
      },
    };
    expect(await controlCellGroup(failing, project, "/d", "a", 0, 0)).toBeUndefined();
    expect(await controlCellGroup(api, project, "/d", "zz", 0, 0)).toBeUndefined();
  });
});

describe("pruneGuiReferences", () => {
  const base = (): Project => ({
    parameters: [{ id: "a" }],
    graph: { nodes: [{ id: "comp" }] },
    gui: { layers: [] },
  });

  it.each([
    ["knob without a control", [{ type: "knob" }], []],
    ["knob of a gone control", [{ type: "knob", param: "gone" }], []],
    ["meter of a gone block", [{ type: "meter", source: "drive.gr" }], []],
    [
      "output meter",
      [{ type: "meter", source: "out.peakL" }],
      [{ type: "meter", source: "out.peakL" }],
    ],
    ["block meter", [{ type: "meter", source: "comp.gr" }], [{ type: "meter", source: "comp.gr" }]],
    [
      "xy keeps the axis left",
      [{ type: "xy", paramX: "a", paramY: "gone" }],
      [{ type: "xy", paramX: "a" }],
    ],
    [
      "group of gone controls",
      [
        {
          type: "group",
          children: [
            { type: "knob", param: "gone" },
            { type: "label", param: "gone" },
          ],
        },
      ],
      [],
    ],
    ["empty group kept", [{ type: "group", children: [] }], [{ type: "group", children: [] }]],
    [
      "bindings and states",
      [
        {
          type: "button",
          param: "a",
          bind: { visible: { param: "gone" } },
          states: [{ type: "rect", bind: { fill: { meter: "nope.x" }, x: { param: "a" } } }],
        },
      ],
      [{ type: "button", param: "a", states: [{ type: "rect", bind: { x: { param: "a" } } }] }],
    ],
  ])("%s", (_, layers, kept) => {
    const project = base();
    const before = JSON.stringify(layers);
    project.gui.layers = layers;
    expect(pruneGuiReferences(project)).toBe(before !== JSON.stringify(kept));
    expect(project.gui.layers).toEqual(kept);
  });
});
