// Dragging a block: each step moves the dragged block and the cables whose
// lanes it changes, nothing else, and the canvas is not drawn again until the
// drop stores the place.
import { act, cleanup, renderHook } from "@testing-library/react";
import { ReactFlowProvider, useStoreApi, type Edge, type ReactFlowState } from "@xyflow/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "../../bridge/shell";
import { useStudio } from "../../frame/context";
import { renderScreen } from "../../frame/testing";
import type { ModuleDescriptor, Project } from "../../model/types";
import { answerBasics } from "../../store/testing";
import type { CableData } from "./items";
import { dragFrame } from "./drag";
import { GraphCanvas } from "./GraphCanvas";
import type { BlockNode } from "./GraphNode";
import * as items from "./useCanvasItems";

// Counts how often the canvas component builds its items, that is, how often it draws.
vi.mock("./useCanvasItems", async (actual) => {
  const real = await actual<typeof import("./useCanvasItems")>();
  return { ...real, useCanvasItems: vi.fn(real.useCanvasItems) };
});

const MODULES: ModuleDescriptor[] = [
  { type: "gain", inputs: ["in"], outputs: [], params: [{ name: "gain", default: 0 }] },
];

// Three cables on routes of their own; moving d to x 400 puts c -> d on the route of a -> b.
const PROJECT: Project = {
  graph: {
    nodes: ["a", "b", "c", "d", "e", "f"].map((id) => ({ id, type: "gain" })),
    connections: ["a -> b", "c -> d", "e -> f"],
  },
  editor: {
    positions: { a: [0, 0], b: [400, 100], c: [0, 200], d: [500, 300], e: [0, 500], f: [600, 600] },
  },
};

type CanvasStore = { getState(): ReactFlowState<BlockNode, Edge> };

const lane = (edge: Edge | undefined) => (edge?.data as CableData | undefined)?.lane;
const none = new Map();

function canvasItems(measured: ReadonlyMap<string, items.Size> = none) {
  return renderHook(
    ({ sizes }) => items.useCanvasItems(PROJECT, MODULES, null, new Set(), sizes, none),
    { initialProps: { sizes: measured } },
  );
}

afterEach(cleanup);

describe("a drag frame", () => {
  it("moves the dragged block and relanes only the cables that come to share a route", () => {
    const base = canvasItems().result.current;
    const [ab, cd, ef] = base.edges;
    const first = dragFrame(base, new Map([["d", { x: 400, y: 300 }]]), none, null);
    const moved = first.nodes.filter((node, i) => node !== base.nodes[i]);
    expect(moved.map((node) => [node.id, node.position])).toEqual([["d", { x: 400, y: 300 }]]);
    expect(first.edges[2]).toBe(ef);
    expect([lane(first.edges[0]), lane(first.edges[1])]).toEqual([-5.5, 5.5]);
    // The routes for drop detection follow: c -> d runs down at the shared middle, one lane right.
    expect(first.placed[1]?.points[1]).toEqual({ x: 290.5, y: 228 });

    // Back on a route of its own: the two cables lie in the middle again.
    const second = dragFrame(base, new Map([["d", { x: 500, y: 300 }]]), none, first);
    expect([lane(second.edges[0]), lane(second.edges[1])]).toEqual([0, 0]);
    expect(second.edges[2]).toBe(ef);
    expect(base.edges[0]).toBe(ab);
    expect(base.edges[1]).toBe(cd);

    // A step that changes no lane hands on the last step's cables as they are.
    const third = dragFrame(base, new Map([["d", { x: 520, y: 310 }]]), none, second);
    expect(third.edges).toBe(second.edges);
  });

  it("gives the moved block its measured size, so the canvas keeps it drawn", () => {
    const sizes = new Map([["d", { width: 150, height: 56 }]]);
    const base = canvasItems().result.current;
    const frame = dragFrame(base, new Map([["d", { x: 10, y: 10 }]]), sizes, null);
    expect(frame.nodes.find((node) => node.id === "d")?.measured).toEqual({
      width: 150,
      height: 56,
    });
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
    const shell = new FakeShell();
    answerBasics(shell, PROJECT);
    shell.script.set("modules", () => MODULES);
    let flow: CanvasStore | null = null;
    function Grab() {
      flow = useStoreApi<BlockNode, Edge>();
      return null;
    }
    function Canvas() {
      const project = useStudio((s) => s.project);
      return project ? <GraphCanvas snap project={project} /> : null;
    }
    const { store } = await renderScreen(
      shell,
      <ReactFlowProvider>
        <Canvas />
        <Grab />
      </ReactFlowProvider>,
    );
    await act(async () => {
      await store.getState().boot();
      await store.getState().open("/p/x");
    });
    if (flow === null) throw new Error("no canvas store");
    return { store, flow: flow as CanvasStore };
  }

  it("moves only the dragged block until the drop stores its place as one step", async () => {
    const { store, flow } = await canvas();
    const drawn = vi.mocked(items.useCanvasItems).mock.calls.length;
    const nodes = flow.getState().nodes;
    const edges = flow.getState().edges;
    const step = (x: number, dragging = true) =>
      act(() =>
        flow
          .getState()
          .triggerNodeChanges([{ id: "d", type: "position", position: { x, y: 300 }, dragging }]),
      );
    step(450);
    step(400);
    const during = flow.getState();
    expect(vi.mocked(items.useCanvasItems).mock.calls.length).toBe(drawn);
    expect(during.nodes.filter((node, i) => node !== nodes[i]).map((node) => node.id)).toEqual([
      "d",
    ]);
    expect(during.nodeLookup.get("d")?.internals.positionAbsolute).toEqual({ x: 400, y: 300 });
    expect(during.edges.filter((edge, i) => edge !== edges[i]).map((edge) => edge.id)).toEqual([
      "a -> b",
      "c -> d",
    ]);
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
  });
});
