// Dragging a block: each step moves the dragged block's element and shifts the
// lines it moves and the cables whose lanes it changes, nothing else; neither
// the canvas nor the canvas component's store change until the drop stores the
// place.
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ModuleDescriptor } from "../../model/types";
import { createDragShifts, dragFrame, type DragShifts } from "./drag";
import type { BlockNode } from "./GraphNode";
import { DRAG_PROJECT as PROJECT, openCanvas } from "./testing";
import * as items from "./useCanvasItems";
import type { Size } from "./sizes";

// Counts how often the canvas component builds its items, that is, how often it draws.
vi.mock("./useCanvasItems", async (actual) => {
  const real = await actual<typeof import("./useCanvasItems")>();
  return { ...real, useCanvasItems: vi.fn(real.useCanvasItems) };
});
// Keeps the drag's shifts, which the canvas makes for its lines.
vi.mock("./drag", async (actual) => {
  const real = await actual<typeof import("./drag")>();
  return { ...real, createDragShifts: vi.fn(real.createDragShifts) };
});

const MODULES: ModuleDescriptor[] = [
  { type: "gain", inputs: ["in"], outputs: [], params: [{ name: "gain", default: 0 }] },
];

const none = new Map();
const still = { x: 0, y: 0 };

function canvasItems(measured: ReadonlyMap<string, Size> = none) {
  return renderHook(({ sizes }) => items.useCanvasItems(PROJECT, MODULES, null, new Set(), sizes), {
    initialProps: { sizes: measured },
  });
}

afterEach(cleanup);

describe("a drag frame", () => {
  it("shifts the dragged block's lines and relanes only the cables that come to share a route", () => {
    const base = canvasItems().result.current;
    const mod = "mod:lfo:d";
    const first = dragFrame(base, new Map([["d", { x: 400, y: 300 }]]), none, null);
    expect(Object.fromEntries(first.lines)).toEqual({
      "a -> b": { source: still, target: still, lane: -5.5 },
      "c -> d": { source: still, target: { x: -100, y: 0 }, lane: 5.5 },
      [mod]: { source: still, target: { x: -100, y: 0 } },
    });
    // The routes for drop detection follow: c -> d runs down at the shared middle, one lane right.
    expect(first.placed[1]?.points[1]).toEqual({ x: 290.5, y: 228 });

    // Further along the shared route: a -> b keeps its shift, the very object of the last step.
    const second = dragFrame(base, new Map([["d", { x: 400, y: 320 }]]), none, first);
    expect(second.lines.get("a -> b")).toBe(first.lines.get("a -> b"));
    expect(second.lines.get("c -> d")).toEqual({
      source: still,
      target: { x: -100, y: 20 },
      lane: 5.5,
    });

    // Back on a route of its own: a -> b is drawn as it is, c -> d in the middle of its route.
    const third = dragFrame(base, new Map([["d", { x: 500, y: 330 }]]), none, second);
    expect([...third.lines.keys()]).toEqual(["c -> d", mod]);
    expect(third.lines.get("c -> d")?.lane).toBe(0);
  });

  it("leaves the routes of cables on routes the drag neither leaves nor joins as they are", () => {
    const base = canvasItems().result.current;
    // d moves down along its own route: a -> b and e -> f keep their routes, the same objects.
    const frame = dragFrame(base, new Map([["d", { x: 500, y: 340 }]]), none, null);
    expect(frame.placed[0]).toBe(base.placed[0]);
    expect(frame.placed[2]).toBe(base.placed[2]);
    expect(frame.placed[1]?.points.at(-1)).toEqual({ x: 500, y: 368 });
    expect([...frame.lines.keys()]).toEqual(["c -> d", "mod:lfo:d"]);
  });

  it("moves a cable's port points with the measured width of a dragged source", () => {
    const base = canvasItems().result.current;
    const sizes = new Map([["c", { width: 150, height: 56 }]]);
    const frame = dragFrame(base, new Map([["c", { x: 10, y: 200 }]]), sizes, null);
    expect(frame.placed[1]?.points[0]).toEqual({ x: 160, y: 228 });
    expect(frame.lines.get("c -> d")?.source).toEqual({ x: 10, y: 0 });
  });
});

describe("the drag's shifts", () => {
  it("wake only the lines whose shift changed, and the lines a step leaves alone again", () => {
    const shifts = createDragShifts();
    const woken: string[] = [];
    for (const line of ["a -> b", "c -> d", "e -> f"])
      shifts.subscribe(line, () => woken.push(line));
    const kept = { source: still, target: still, lane: 5.5 };
    shifts.setState({ lines: new Map([["a -> b", kept]]) });
    expect(woken).toEqual(["a -> b"]);
    woken.length = 0;
    // a -> b keeps its very shift: only c -> d, which starts moving, wakes.
    const moving = { source: still, target: { x: 10, y: 0 } };
    shifts.setState({
      lines: new Map([
        ["a -> b", kept],
        ["c -> d", moving],
      ]),
    });
    expect(woken).toEqual(["c -> d"]);
    woken.length = 0;
    // The drop: both go back to where the canvas draws them; e -> f never woke.
    shifts.setState({ lines: new Map() });
    expect(woken.sort()).toEqual(["a -> b", "c -> d"]);
  });

  it("stop waking a line once it stops listening", () => {
    const shifts = createDragShifts();
    let woken = 0;
    const stop = shifts.subscribe("a -> b", () => woken++);
    stop();
    shifts.setState({ lines: new Map([["a -> b", { source: still, target: still }]]) });
    expect(woken).toBe(0);
  });
});

describe("measured sizes", () => {
  it("rebuild no block but move the cables' ports", () => {
    const { result, rerender } = canvasItems();
    const before = result.current;
    rerender({ sizes: new Map([["a", { width: 120, height: 56 }]]) });
    expect(result.current.nodes.every((node, i) => node === before.nodes[i])).toBe(true);
    expect(result.current.placed[0]?.points[0]).toEqual({ x: 120, y: 28 });
    expect(before.placed[0]?.points[0]).toEqual({ x: 170, y: 28 });
  });
});

describe("dragging on the canvas", () => {
  async function canvas() {
    const { store, flow } = await openCanvas(PROJECT, MODULES);
    const made = vi.mocked(createDragShifts).mock.results;
    const shifts = made[made.length - 1]?.value as { getState(): DragShifts };
    return { store, flow, shifts: () => shifts.getState() };
  }

  it("moves only the dragged block's element and lines until the drop stores its place as one step", async () => {
    const { store, flow, shifts } = await canvas();
    const drawn = vi.mocked(items.useCanvasItems).mock.calls.length;
    const nodes = flow.getState().nodes;
    const edges = flow.getState().edges;
    const element = flow
      .getState()
      .domNode?.querySelector<HTMLElement>('.react-flow__node[data-id="d"]');
    let woken = 0;
    const unsubscribe = flow.subscribe(() => woken++);
    const step = (x: number, dragging = true) =>
      act(() =>
        flow
          .getState()
          .triggerNodeChanges([{ id: "d", type: "position", position: { x, y: 300 }, dragging }]),
      );
    step(450);
    step(400);
    unsubscribe();
    // The canvas component's store is left alone: none of its subscribers (every block,
    // cable and handle on the canvas) wakes for a step.
    expect(woken).toBe(0);
    const during = flow.getState();
    expect(vi.mocked(items.useCanvasItems).mock.calls.length).toBe(drawn);
    expect(during.nodes).toBe(nodes);
    expect(during.edges).toBe(edges);
    expect(element?.style.getPropertyValue("translate")).toBe("-100px 0px");
    expect([...shifts().lines.keys()]).toEqual(["a -> b", "c -> d", "mod:lfo:d"]);
    expect(store.getState().project?.editor.positions.d).toEqual([500, 300]);

    step(400.4, false);
    const dropped = during.nodeLookup.get("d")?.internals.userNode as BlockNode;
    await act(async () => {
      flow
        .getState()
        .onNodeDragStop?.(
          new MouseEvent("mouseup"),
          { ...dropped, position: { x: 400.4, y: 300 } },
          [],
        );
    });
    expect(store.getState().project?.editor.positions.d).toEqual([400, 300]);
    expect(store.getState().past).toHaveLength(1);
    const after = flow.getState();
    expect(after.nodeLookup.get("d")?.internals.positionAbsolute).toEqual({ x: 400, y: 300 });
    expect(after.nodes.filter((node, i) => node !== nodes[i]).map((node) => node.id)).toEqual([
      "d",
    ]);
    // Drawn where it is stored, with nothing of the drag left on the element or the lines.
    expect(element?.style.getPropertyValue("translate")).toBe("");
    expect(shifts().lines.size).toBe(0);
  });
});
