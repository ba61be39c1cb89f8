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
