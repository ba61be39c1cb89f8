// The first draw of a canvas: the view fitted before it, only what is in that
// view drawn in the first frame, and the rest right after.
import { act, cleanup } from "@testing-library/react";
import type { Node } from "@xyflow/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Project } from "../../model/types";
import { GAIN_MODULES, openCanvas, titlesMeasureForty } from "./testing";
import { fittedView } from "./view";

const block = (id: string, x: number, y: number, size = true): Node => ({
  id,
  position: { x, y },
  data: {},
  ...(size ? { measured: { width: 140, height: 52 } } : {}),
});

describe("fittedView", () => {
  it("centres the graph at the largest zoom that leaves its room around it, at most 1.1", () => {
    // 440 by 152 fits 800 by 600 at 1.35 (beyond 1.1).
    expect(fittedView([block("a", 0, 0), block("b", 300, 100)], 800, 600)).toEqual({
      x: 400 - 220 * 1.1,
      y: 300 - 76 * 1.1,
      zoom: 1.1,
    });
  });

  it("zooms out no further than the canvas's least zoom", () => {
    expect(fittedView([block("a", 0, 0), block("b", 9000, 0)], 800, 600)?.zoom).toBe(0.3);
  });

  it.each<[string, Node[], number]>([
    ["a block whose size is not known yet", [block("a", 0, 0), block("b", 300, 0, false)], 800],
    ["no block", [], 800],
    ["a canvas without a size", [block("a", 0, 0)], 0],
  ])("leaves the fit to the canvas component with %s", (_, nodes, width) => {
    expect(fittedView(nodes, width, 600)).toBeNull();
  });
});

// Wide apart: fitted at the least zoom, the view holds b and neither end block.
const PROJECT: Project = {
  graph: {
    nodes: ["a", "b", "c"].map((id) => ({ id, type: "gain" })),
    connections: ["a -> b", "b -> c"],
  },
  editor: { positions: { a: [0, 0], b: [1500, 0], c: [3000, 0] } },
};

describe("the canvas's first draw", () => {
  const sized = ["offsetWidth", "offsetHeight"] as const;
  const kept = sized.map((key) => Object.getOwnPropertyDescriptor(HTMLElement.prototype, key));
  beforeAll(() => {
    titlesMeasureForty();
    // jsdom lays nothing out: every element is as large as an 800 by 600 canvas.
    for (const [key, value] of [
      ["offsetWidth", 800],
      ["offsetHeight", 600],
    ] as const)
      Object.defineProperty(HTMLElement.prototype, key, { configurable: true, get: () => value });
  });
  afterAll(() => {
    sized.forEach((key, i) => Object.defineProperty(HTMLElement.prototype, key, kept[i]!));
  });
  afterEach(cleanup);

  const drawn = () =>
    [...document.querySelectorAll<HTMLElement>(".react-flow__node")].map((n) => n.dataset.id);

  it("starts at the fitted view with the blocks in it, and draws the others right after", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const [x, y, zoom] = flow.getState().transform;
    expect({ x, y, zoom }).toEqual(fittedView(flow.getState().nodes, 800, 600));
    expect(zoom).toBe(0.3);
    expect(drawn()).toEqual(["b"]);
    await act(async () => {
      for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));
    });
    expect(drawn()).toEqual(["a", "b", "c"]);
  });
});
