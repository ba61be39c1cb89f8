// The canvas against a real store: what adding from the palette writes, and
// which canvas items an edit leaves untouched.
import { renderHook } from "@testing-library/react";
import { produce } from "immer";
import { describe, expect, it } from "vitest";
import { BackendApi } from "../../bridge/api";
import { FakeShell } from "../../bridge/shell";
import type { ModuleDescriptor, Project } from "../../model/types";
import { createStudioStore } from "../../store/studio";
import { answerBasics } from "../../store/testing";
import { addBlock } from "./palette/addBlock";
import { sameCanvas, useCanvasItems } from "./useCanvasItems";

const MODULES: ModuleDescriptor[] = [
  { type: "gain", inputs: ["in"], outputs: [], params: [{ name: "gain", default: 0 }] },
  {
    type: "modulator",
    inputs: [],
    outputs: [],
    modulator: true,
    params: [{ name: "kind", default: 0, choices: ["lfo", "follower", "steps"] }],
  },
  { type: "synth", inputs: [], outputs: [], instrument: true, params: [] },
];

const effect = (): Project => ({
  graph: {
    nodes: [
      { id: "in", type: "input" },
      { id: "out", type: "output" },
    ],
    connections: ["in -> out"],
  },
  editor: { positions: { in: [0, 0], out: [230, 0] } },
});

async function openStore(project: Project) {
  const shell = new FakeShell();
  answerBasics(shell, project);
  shell.script.set("modules", () => MODULES);
  const store = createStudioStore(new BackendApi(shell));
  await store.getState().boot();
  await store.getState().open("/p/x");
  return store;
}

describe("adding from the palette", () => {
  it("adds a follower listening to the input, with the variant's settings", async () => {
    const store = await openStore(effect());
    addBlock(store, "modulator", { kind: "follower" });
    const project = store.getState().project as Project;
    expect(project.graph.connections).toEqual(["in -> out", "in -> lfo"]);
    expect(project.graph.nodes[1]).toEqual({
      id: "lfo",
      type: "modulator",
      params: { kind: "follower" },
    });
    expect(store.getState().selectedNode).toBe("lfo");
  });

  it("keeps one sidechain input, selecting it again without a new undo step", async () => {
    const store = await openStore(effect());
    addBlock(store, "sidechain");
    store.getState().selectNode("out");
    addBlock(store, "sidechain");
    const { project, past, selectedNode } = store.getState();
    expect(
      project?.graph.nodes.filter((n: { type: string }) => n.type === "sidechain"),
    ).toHaveLength(1);
    expect(past).toHaveLength(1);
    expect(selectedNode).toBe("sidechain");
  });

  it("opens the synth builder for a synth and adds nothing", async () => {
    const store = await openStore(effect());
    addBlock(store, "synth");
    expect(store.getState().synthBuilder).toEqual({ node: null });
    expect(store.getState().past).toHaveLength(0);
  });
});

describe("canvas items", () => {
  const project = produce(effect(), (p) => {
    p.graph.nodes.splice(1, 0, { id: "g", type: "gain", params: { gain: 0 } });
    p.graph.connections = ["in -> g", "g -> out"];
    p.modulations = [{ source: "lfo", target: "g.gain", amount: 1 }];
  });
  const none = new Map();
  const render = (p: Project, selected: string | null) =>
    renderHook(
      ({ p: current, selected: picked }) =>
        useCanvasItems(current, MODULES, picked, new Set(), none),
      { initialProps: { p, selected } },
    );

  it("hands back the same blocks and cables after a setting changes", () => {
    const { result, rerender } = render(project, null);
    const before = result.current;
    rerender({
      p: produce(project, (p) => void (p.graph.nodes[1].params.gain = -6)),
      selected: null,
    });
    // The same lists, not only the same items: the canvas component has nothing to compare.
    expect(result.current.nodes).toBe(before.nodes);
    expect(result.current.edges).toBe(before.edges);
  });

  it.each<[string, (p: Project) => void, boolean]>([
    ["a setting turned", (p) => void (p.graph.nodes[1].params.gain = -6), true],
    ["a setting added", (p) => void (p.graph.nodes[1].params.mix = 0.5), true],
    ["a block renamed", (p) => void (p.graph.nodes[1].label = "Boost"), false],
    ["a modulator's kind", (p) => void (p.graph.nodes[1].params.kind = "steps"), false],
    ["a block moved", (p) => void (p.editor.positions.g = [5, 5]), false],
    ["a cable added", (p) => void p.graph.connections.push("in -> out"), false],
    ["a cable bent", (p) => void (p.editor.cables = { "g -> out": { x: 3 } }), false],
    ["a modulation", (p) => void (p.modulations[0].amount = 0.5), false],
    ["a control", (p) => void (p.parameters = [{ id: "c", targets: [] }]), false],
    ["a block added", (p) => void p.graph.nodes.push({ id: "h", type: "gain" }), false],
    ["the project's kind", (p) => void (p.editor.kind = "instrument"), false],
  ])("draws the same canvas after %s: %s", (_what, change, same) => {
    expect(sameCanvas(project, produce(project, change))).toBe(same);
  });

  it("rebuilds only the block whose drawn state changed", () => {
    const { result, rerender } = render(project, null);
    const before = result.current.nodes;
    rerender({ p: project, selected: "g" });
    const changed = result.current.nodes.filter((n, i) => n !== before[i]).map((n) => n.id);
    expect(changed).toEqual(["g"]);
    rerender({
      p: produce(project, (p) => void (p.graph.nodes[1].label = "Boost")),
      selected: "g",
    });
    expect(result.current.nodes.find((n) => n.id === "g")?.data.title).toBe("Boost");
  });
});
