// What a block drag draws again: a step draws no block, cable or modulation
// line again; the lines the block moves or relanes follow by hand, a line
// whose shape changes is drawn again, and the drop draws the lines where the
// stored place puts them.
import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { draws } from "../../testing/draws";
import type { BlockNode } from "./GraphNode";
import {
  DRAG_PROJECT as PROJECT,
  GAIN_MODULES,
  openCanvas,
  titlesMeasureForty,
  type CanvasStore,
} from "./testing";

vi.mock("./cables/CableEdge", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("./cables/CableEdge")>(),
    { CableEdge: "cable" },
  ),
);
vi.mock("./cables/ModulationLine", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("./cables/ModulationLine")>(),
    { ModulationLine: "line" },
  ),
);
vi.mock("./GraphNode", async (original) =>
  (await import("../../testing/draws")).counting(await original<typeof import("./GraphNode")>(), {
    GraphNode: "block",
  }),
);

beforeAll(titlesMeasureForty);
afterEach(cleanup);

// Moving d to x 400 relanes a -> b (see DRAG_PROJECT); e -> f is left alone. The canvas
// component draws the modulation line once it has measured the blocks, which it does not here.

const line = (id: string) =>
  document.querySelector(`.react-flow__edge[data-id="${id}"]`) as Element | null;
const route = (id: string) =>
  line(id)?.querySelector(".react-flow__edge-path")?.getAttribute("d") ?? null;
const routes = () =>
  Object.fromEntries(["a -> b", "c -> d", "e -> f"].map((id) => [id, route(id)]));

function stepper(flow: CanvasStore, id: string) {
  return (x: number, y: number, dragging = true) =>
    act(() =>
      flow.getState().triggerNodeChanges([{ id, type: "position", position: { x, y }, dragging }]),
    );
}

async function drop(flow: CanvasStore, id: string, x: number, y: number) {
  const node = flow.getState().nodeLookup.get(id)?.internals.userNode as BlockNode;
  await act(async () => {
    flow
      .getState()
      .onNodeDragStop?.(new MouseEvent("mouseup"), { ...node, position: { x, y } }, []);
  });
}

describe("a block drag", () => {
  it("draws no line or block again on a step, while the lines it moves follow", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const before = routes();
    expect(Object.values(before).every((d) => d !== null && d !== "")).toBe(true);
    const step = stepper(flow, "d");
    draws.clear();
    await step(450, 300);
    await step(400, 300);
    expect(Object.fromEntries(draws)).toEqual({});
    const during = routes();
    // The moved cable and the relaned one follow; e -> f stays as drawn.
    expect(during["c -> d"]).not.toBe(before["c -> d"]);
    expect(during["a -> b"]).not.toBe(before["a -> b"]);
    expect(during["e -> f"]).toBe(before["e -> f"]);
    // The path that takes the pointer goes along.
    const grab = line("c -> d")?.querySelector(".react-flow__edge-interaction");
    expect(grab?.getAttribute("d")).toBe(during["c -> d"]);

    // Dropped where the last step showed it: drawn where it is stored, just as the step drew it.
    await step(400, 300, false);
    await drop(flow, "d", 400, 300);
    expect(routes()).toEqual(during);

    // Dragged back and dropped where it was: every line is back as it was drawn first.
    await step(500, 300);
    await step(500, 300, false);
    await drop(flow, "d", 500, 300);
    expect(routes()).toEqual(before);
  });

  it("covers the canvas from the drag's start to its drop, without drawing anything", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const cover = () => document.querySelector<HTMLElement>(".react-flow .drag-cover");
    expect(cover()?.hidden).toBe(true);
    const node = flow.getState().nodeLookup.get("d")?.internals.userNode as BlockNode;
    draws.clear();
    act(() => {
      flow.getState().onNodeDragStart?.(new MouseEvent("mousemove"), node, [node]);
    });
    expect(cover()?.hidden).toBe(false);
    await stepper(flow, "d")(450, 300);
    expect(Object.fromEntries(draws)).toEqual({});
    await drop(flow, "d", 450, 300);
    expect(cover()?.hidden).toBe(true);
  });

  it("lights the cable under the dragged block and puts it out again without drawing a cable", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const step = stepper(flow, "e");
    // e's middle on the run of a -> b down at x 270, then back where it was.
    const over = async (x: number, y: number) => {
      await step(x, y);
      const node = flow.getState().nodeLookup.get("e")?.internals.userNode as BlockNode;
      act(() => {
        flow
          .getState()
          .onNodeDrag?.(new MouseEvent("mousemove"), { ...node, position: { x, y } }, []);
      });
    };
    const lit = () =>
      [...document.querySelectorAll(".ov-edge .lit")].map((e) =>
        e.closest(".react-flow__edge")?.getAttribute("data-id"),
      );
    const path = () => line("a -> b")?.querySelector<SVGPathElement>(".react-flow__edge-path");
    const look = { stroke: path()?.style.stroke, width: path()?.style.strokeWidth };
    draws.clear();
    await over(197.5, 50);
    expect(lit()).toEqual(["a -> b"]);
    expect(path()?.style.stroke).toBe("var(--lamp)");
    expect(path()?.style.strokeWidth).toBe("4.5");
    await over(0, 500);
    expect(lit()).toEqual([]);
    expect({ stroke: path()?.style.stroke, width: path()?.style.strokeWidth }).toEqual(look);
    expect(draws.get("cable") ?? 0).toBe(0);
  });

  it("draws a line again when a step changes its shape, and draws it as the step does", async () => {
    const { flow } = await openCanvas(PROJECT, GAIN_MODULES);
    const corners = () => line("e -> f")?.querySelectorAll(".corner").length;
    expect(corners()).toBe(1);
    const step = stepper(flow, "f");
    draws.clear();
    // Level with e the cable runs straight: no corners to draw.
    await step(600, 500);
    expect(draws.get("cable")).toBe(1);
    expect(corners()).toBe(0);
    const straight = route("e -> f");
    await step(650, 500);
    expect(draws.get("cable")).toBe(1);
    expect(route("e -> f")).not.toBe(straight);
    await step(650, 600);
    expect(corners()).toBe(1);
    expect(draws.get("cable")).toBe(2);
  });
});
