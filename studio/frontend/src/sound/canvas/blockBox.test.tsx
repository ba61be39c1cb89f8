// A plain block's size and handles are known before it is drawn, so the canvas
// draws it and its cables without measuring it first; every other block waits
// for the canvas component's measure.
import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Project } from "../../model/types";
import { blockIconPicture, CATALOGUE } from "../catalogue";
import { drawnBorder, plainBlockBox } from "./blockBox";
import type { BlockData } from "./items";
import { GAIN_MODULES, openCanvas, titlesMeasureForty } from "./testing";

const plain: BlockData = {
  type: "gain",
  title: "Volume",
  subtitle: null,
  inputs: ["in"],
  outputs: [],
  sendsAudio: true,
  modulator: false,
  modulated: false,
};

describe("plainBlockBox", () => {
  const at = (title: number) => plainBlockBox(plain, () => title);

  it("gives a block with a short title the least size, its ports on its edges at the first port's height", () => {
    expect(at(40)).toEqual({
      measured: { width: 140, height: 52 },
      handles: [
        { id: "in", type: "target", position: "left", x: -5, y: 23, width: 10, height: 10 },
        { id: "out", type: "source", position: "right", x: 135, y: 23, width: 10, height: 10 },
      ],
    });
  });

  it("gives a block a modulation line ends on the handle at its top middle that the line attaches to", () => {
    const box = plainBlockBox({ ...plain, modulated: true }, () => 40);
    expect(box?.handles.map((h) => [h.id, h.type, h.position, h.x, h.y, h.width])).toEqual([
      ["mod", "target", "top", 67, -3, 6],
      ["in", "target", "left", -5, 23, 10],
      ["out", "source", "right", 135, 23, 10],
    ]);
  });

  it("widens a block by a long title in the browser's 64ths of a px, its size in whole px", () => {
    // 68 beside the title: 80.3 is laid out as 80 + 20/64.
    const box = at(80.3);
    expect(box?.measured).toEqual({ width: 148, height: 52 });
    expect(box?.handles.find((h) => h.id === "out")?.x).toBe(68 + 80 + 20 / 64 - 5);
  });

  it.each<[string, Partial<BlockData>, number, number, [string, number, number][]]>([
    // The outline is drawn 1 px wide on a screen of one device pixel per px, 1.5 px on one of two.
    ["input", { type: "input", inputs: [] }, 1, 110, [["out", 104, 22.5]]],
    ["input", { type: "input", inputs: [] }, 2, 111, [["out", 104.5, 23]]],
    ["output", { type: "output", sendsAudio: false }, 1, 110, [["in", -4, 22.5]]],
    ["sidechain", { type: "sidechain", inputs: [] }, 1, 110, [["out", 104, 22.5]]],
  ])(
    "sizes the outlined %s at a pixel ratio of %d, its ports on the outline's inner edge",
    (_, change, ratio, width, handles) => {
      const box = plainBlockBox({ ...plain, ...change, modulated: true }, () => 40, ratio);
      expect(box?.measured).toEqual({ width, height: 52 });
      // No handle for modulation lines: they never end on an end of the graph.
      expect(box?.handles.map((h) => [h.id, h.x, h.y])).toEqual(handles);
    },
  );

  it("gives an end of the graph with a short title its own least width", () => {
    const box = plainBlockBox({ ...plain, type: "input", inputs: [] }, () => 20);
    expect(box?.measured.width).toBe(104);
    expect(box?.handles.map((h) => h.x)).toEqual([98]);
  });

  it.each([
    [1.5, 1, 1],
    [1.5, 2, 1.5],
    [1.5, 1.25, 0.8],
    [0.5, 1, 1],
  ])("draws a %d px border at a pixel ratio of %d %d px wide", (px, ratio, drawn) => {
    expect(drawnBorder(px, ratio)).toBe(drawn);
  });

  it.each<[string, Partial<BlockData>]>([
    ["a modulator", { type: "modulator", modulator: true, sendsAudio: false, inputs: [] }],
    ["a block with a subtitle", { subtitle: "Volume" }],
    ["a block with two inputs", { inputs: ["in", "sc"] }],
    ["a block with two outputs", { outputs: ["low", "high"] }],
  ])("leaves %s to the canvas's measure", (_, change) => {
    expect(plainBlockBox({ ...plain, ...change }, () => 40)).toBeNull();
  });

  it("leaves a block whose title cannot be measured to the canvas's measure", () => {
    expect(plainBlockBox(plain, () => null)).toBeNull();
  });
});

const PROJECT: Project = {
  graph: {
    nodes: [
      { id: "a", type: "gain" },
      { id: "b", type: "gain" },
      { id: "in", type: "input" },
      { id: "lfo", type: "modulator" },
    ],
    connections: ["a -> b", "in -> a"],
  },
  editor: { positions: { a: [0, 0], b: [300, 100], in: [-300, 0], lfo: [300, -100] } },
  modulations: [{ source: "lfo", target: "b.gain", amount: 1 }],
};

describe("the canvas's first draw", () => {
  beforeAll(titlesMeasureForty);
  afterEach(cleanup);

  it("draws the cables between plain blocks and the graph's ends, which nothing measured, and waits for the measure of the others", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    // jsdom lays nothing out, so the canvas component measures every block at no size.
    const paths = [...document.querySelectorAll(".react-flow__edge")].map((edge) => [
      edge.getAttribute("data-id"),
      edge.querySelector(".react-flow__edge-path")?.getAttribute("d")?.split(" ")[0],
    ]);
    // From a's output handle's outer edge, 5 past the block's 140; from the input's, 5 past
    // its 104 less its 1 px outline, half a px higher than a plain block's port.
    expect(paths).toEqual([
      ["a -> b", "M145,28"],
      ["in -> a", "M-186,27.5"],
    ]);
    const visible = [...document.querySelectorAll<HTMLElement>(".react-flow__node")].map((n) => [
      n.dataset.id,
      n.style.visibility,
    ]);
    expect(visible).toEqual([
      ["a", "visible"],
      ["b", "visible"],
      ["in", "visible"],
      ["lfo", "hidden"],
    ]);
  });

  it("draws each block's icon as its badge's picture, with no element of its own", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    expect(document.querySelectorAll(".react-flow__node svg")).toHaveLength(0);
    const picture = (id: string) =>
      (document.querySelector(`.react-flow__node[data-id="${id}"] .ov-node-icon`) as HTMLElement)
        .style.backgroundImage;
    // The gain's own icon; the input's in the graph's ends' colour (jsdom has no tokens: black).
    expect(picture("a")).toBe(blockIconPicture("gain", "black"));
    expect(decodeURIComponent(picture("a"))).toContain(`<path d="${CATALOGUE.gain?.icon}"/>`);
    expect(picture("in")).toBe(blockIconPicture("input", "black"));
    expect(blockIconPicture("input", "#a3a7af")).not.toBe(picture("in"));
  });

  it("gives a block the handle modulation lines attach to only while a line ends on it", async () => {
    const { store } = await openCanvas(PROJECT, GAIN_MODULES);
    const modHandles = () =>
      [...document.querySelectorAll<HTMLElement>(".mod-handle.target")].map(
        (h) => h.dataset.nodeid,
      );
    expect(modHandles()).toEqual(["b"]);
    await act(async () => {
      store.getState().edit((project) => {
        project.modulations = [{ source: "lfo", target: "a.gain", amount: 1 }];
      });
    });
    expect(modHandles()).toEqual(["a"]);
  });
});

describe("the browser's first report of a block's size", () => {
  beforeAll(titlesMeasureForty);
  afterEach(cleanup);

  /** Reports block `id` as the browser's size observer does, drawn at `width` by `height`. */
  const report = (
    flow: Awaited<ReturnType<typeof openCanvas>>["flow"],
    id: string,
    size: number[],
  ) => {
    const element = document.querySelector(`.react-flow__node[data-id="${id}"]`) as HTMLDivElement;
    Object.defineProperty(element, "offsetWidth", { value: size[0], configurable: true });
    Object.defineProperty(element, "offsetHeight", { value: size[1], configurable: true });
    flow.getState().updateNodeInternals(new Map([[id, { id, nodeElement: element, force: true }]]));
  };

  it.each<[string, number[], boolean]>([
    ["at the size it went along with, is left out", [140, 52], false],
    ["at another size, measures it", [150, 52], true],
  ])("of a plain block drawn %s", async (_, size, measured) => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const before = flow.getState().nodeLookup.get("a");
    const cables = flow.getState().edges;
    await act(async () => report(flow, "a", size));
    expect(flow.getState().nodeLookup.get("a") !== before).toBe(measured);
    expect(flow.getState().edges).toBe(cables);
    // Any later report goes through (handles measured again on request, say).
    const now = flow.getState().nodeLookup.get("a");
    await act(async () => report(flow, "a", size));
    expect(flow.getState().nodeLookup.get("a")).not.toBe(now);
  });
});
