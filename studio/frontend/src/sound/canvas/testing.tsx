// The graph canvas drawn for a test: a project opened over a fake shell, and
// the canvas component's own store.
import { act } from "@testing-library/react";
import { ReactFlowProvider, useStoreApi, type Edge, type ReactFlowState } from "@xyflow/react";
import { FakeShell } from "../../bridge/shell";
import { useStudio } from "../../frame/context";
import { renderScreen } from "../../frame/testing";
import type { ModuleDescriptor, Project } from "../../model/types";
import { answerBasics } from "../../store/testing";
import { GraphCanvas } from "./GraphCanvas";
import type { BlockNode } from "./GraphNode";

export type CanvasStore = {
  getState(): ReactFlowState<BlockNode, Edge>;
  subscribe(listener: () => void): () => void;
};

export async function openCanvas(project: Project, modules: ModuleDescriptor[]) {
  const shell = new FakeShell();
  answerBasics(shell, project);
  shell.script.set("modules", () => modules);
  let flow: CanvasStore | null = null;
  function Grab() {
    flow = useStoreApi<BlockNode, Edge>();
    return null;
  }
  function Canvas() {
    const open = useStudio((s) => s.project);
    return open ? <GraphCanvas snap project={open} /> : null;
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

// Three cables on routes of their own; moving d to x 400 puts c -> d on the route of a -> b.
// The LFO moves d's gain, so a modulation line runs from it to d.
export const DRAG_PROJECT: Project = {
  graph: {
    nodes: [
      ...["a", "b", "c", "d", "e", "f"].map((id) => ({ id, type: "gain" })),
      { id: "lfo", type: "modulator" },
    ],
    connections: ["a -> b", "c -> d", "e -> f"],
  },
  editor: {
    positions: {
      a: [0, 0],
      b: [400, 100],
      c: [0, 200],
      d: [500, 300],
      e: [0, 500],
      f: [600, 600],
      lfo: [500, 100],
    },
  },
  modulations: [{ source: "lfo", target: "d.gain", amount: 1 }],
};

/** A gain block, the one module most canvas tests need. */
export const GAIN_MODULES: ModuleDescriptor[] = [
  { type: "gain", inputs: ["in"], outputs: [], params: [{ name: "gain", default: 0 }] },
];

/**
 * jsdom has no canvas to measure text with: every block title measures 40 px,
 * so plain blocks are drawn with their cables at once.
 */
export function titlesMeasureForty() {
  class TextCanvas {
    getContext() {
      return { font: "", measureText: () => ({ width: 40 }) };
    }
  }
  (globalThis as { OffscreenCanvas?: unknown }).OffscreenCanvas = TextCanvas;
}
