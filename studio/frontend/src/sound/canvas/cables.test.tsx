// What a cable draws besides its line: the circles that pick up its ends only
// while the pointer is near an end or the cable is selected, and the path its moving dots run along only
// once the preview has played.
import { act, cleanup, fireEvent } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Project } from "../../model/types";
import { Position } from "@xyflow/react";
import { cableEnds, cablesNearPoint, type CableEnd } from "./cables/nearEnds";
import { GAIN_MODULES, openCanvas, titlesMeasureForty, type CanvasStore } from "./testing";

const PROJECT: Project = {
  graph: {
    nodes: [
      { id: "a", type: "gain" },
      { id: "b", type: "gain" },
      { id: "c", type: "gain" },
    ],
    connections: ["a -> b", "b -> c"],
  },
  editor: { positions: { a: [0, 0], b: [300, 100], c: [600, 0] } },
};

const cable = (text: string) =>
  document.querySelector(`.react-flow__edge[data-id="${text}"]`) as Element;
const ends = (text: string) => cable(text).querySelectorAll(".react-flow__edgeupdater").length;

beforeAll(titlesMeasureForty);
afterEach(() => {
  cleanup();
  document.documentElement.classList.remove("playing");
});

describe("a cable's ends", () => {
  it("are not picked up by hovering the cable, which hands the canvas component no new cables", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const before = flow.getState().edges;
    await act(async () => {
      fireEvent.mouseEnter(cable("a -> b"));
    });
    // Hovered (it shows its remove button), with the same list of cables.
    expect(document.querySelector(".cable-remove")).not.toBeNull();
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 0]);
    expect(flow.getState().edges).toBe(before);
    await act(async () => {
      fireEvent.mouseLeave(cable("a -> b"));
    });
    expect(flow.getState().edges).toBe(before);
  });

  it("can be picked up while the cable is selected", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    await act(async () => {
      fireEvent.click(cable("b -> c"));
    });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 2]);
  });
});

describe("a cable's ends near the pointer", () => {
  /** Where the canvas component draws the circle around an end of the selected cable `text`. */
  async function endCircle(text: string, side: "source" | "target") {
    await act(async () => {
      fireEvent.click(cable(text));
    });
    const circle = cable(text).querySelector(`.react-flow__edgeupdater-${side}`) as Element;
    const at = { x: Number(circle.getAttribute("cx")), y: Number(circle.getAttribute("cy")) };
    const radius = Number(circle.getAttribute("r"));
    await act(async () => {
      fireEvent.click(document.querySelector(".react-flow__pane") as Element);
    });
    return { ...at, radius };
  }

  /** Moves the pointer over a block (the moves are followed over blocks too) to a point of the canvas. */
  async function pointAt(flow: CanvasStore, at: { x: number; y: number }, buttons = 0) {
    const [x, y, zoom] = flow.getState().transform;
    const block = document.querySelector(".react-flow__node") as Element;
    await act(async () => {
      fireEvent.pointerMove(block, { clientX: at.x * zoom + x, clientY: at.y * zoom + y, buttons });
    });
  }

  it("mount the circles of the cable whose end the pointer comes to from the side, and no others", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const circle = await endCircle("a -> b", "source");
    expect(circle.radius).toBe(24);
    // The end itself is on the circle's left edge; the cable leaves it to the right.
    const end = { x: circle.x - circle.radius, y: circle.y };
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 0]);
    // 20 px from the end and 18 px off the line: outside the cable's hover band.
    await pointAt(flow, { x: end.x + Math.sqrt(20 * 20 - 18 * 18), y: end.y + 18 });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([2, 0]);
    // Far from every end.
    await pointAt(flow, { x: end.x + 150, y: end.y - 200 });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 0]);
    // The target end of the other cable, from below.
    const target = await endCircle("b -> c", "target");
    await pointAt(flow, { x: target.x + 4, y: target.y + 22 });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 2]);
    // A button held (the view or a block being dragged) changes nothing.
    await pointAt(flow, { x: end.x + 150, y: end.y - 200 }, 1);
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 2]);
    // Leaving the canvas unmounts them.
    await act(async () => {
      fireEvent.pointerLeave(document.querySelector(".react-flow") as Element);
    });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 0]);
  });

  it("are found on the circles the canvas component draws around the ends, in its own units", () => {
    const ends: CableEnd[] = [
      { id: "one", at: { x: 100, y: 50 }, side: Position.Right },
      { id: "one", at: { x: 300, y: 50 }, side: Position.Left },
      { id: "two", at: { x: 100, y: 50 }, side: Position.Right },
      { id: "two", at: { x: 300, y: 200 }, side: Position.Left },
      { id: "line", at: { x: 500, y: 100 }, side: Position.Bottom },
    ];
    const cases: [string, { x: number; y: number }, string[]][] = [
      ["on a shared source end", { x: 101, y: 50 }, ["one", "two"]],
      ["20 px from it, 18 px off the line", { x: 108.7, y: 68 }, ["one", "two"]],
      ["within 24 px but on the handle's side", { x: 90, y: 50 }, []],
      ["just past the circle beyond the end", { x: 149, y: 50 }, []],
      ["just inside it", { x: 147, y: 50 }, ["one", "two"]],
      ["before a target end, from above", { x: 292, y: 183 }, ["two"]],
      ["past a target end, inside its block", { x: 305, y: 50 }, []],
      ["below an end on a block's bottom", { x: 510, y: 140 }, ["line"]],
      ["above it", { x: 500, y: 95 }, []],
    ];
    for (const [what, at, near] of cases) expect(cablesNearPoint(ends, at), what).toEqual(near);
  });

  it("are where the canvas component measured the blocks' handles", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const circle = await endCircle("a -> b", "source");
    const { edges, nodeLookup } = flow.getState();
    const end = cableEnds(edges, nodeLookup).find((e) => e.id === "a -> b");
    expect(end).toEqual({
      id: "a -> b",
      at: { x: circle.x - circle.radius, y: circle.y },
      side: Position.Right,
    });
  });
});

describe("the moving dots", () => {
  const dots = () => document.querySelectorAll(".react-flow__edge .flow").length;

  it("have no path until the preview plays, then keep it after it stops", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    expect(dots()).toBe(0);
    await act(async () => {
      document.documentElement.classList.add("playing");
    });
    expect(dots()).toBe(2);
    await act(async () => {
      document.documentElement.classList.remove("playing");
    });
    expect(dots()).toBe(2);
  });

  it("have their path from the start on a canvas opened while the preview plays", async () => {
    document.documentElement.classList.add("playing");
    await openCanvas(PROJECT, GAIN_MODULES);
    expect(dots()).toBe(2);
  });
});
