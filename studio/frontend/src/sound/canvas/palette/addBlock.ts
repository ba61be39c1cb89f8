// Adding a block from the palette: one edit that puts it in the chain (or
// beside it), with a variant's settings, and the new block selected.
import { catalogueEntry, isInstrumentProject } from "../../../model/catalogue";
import { formatConnection } from "../../../model/connection";
import { isObject, nodesOf, type Project } from "../../../model/types";
import type { StudioStore } from "../../../store/studio";
import type { PresetValue } from "../../catalogue";
import { addEffect, addSideBlock, addSource } from "../../graph";

export function addBlock(
  store: StudioStore,
  type: string,
  settings?: Readonly<Record<string, PresetValue>>,
): void {
  const state = store.getState();
  if (state.project === null) return;
  if (type === "synth") {
    state.openSynthBuilder({ node: null });
    return;
  }
  const { modules, selectedNode } = state;
  const descriptor = catalogueEntry(modules, type);
  if (type === "sidechain") {
    const existing = nodesOf(state.project).find((node) => node?.type === "sidechain");
    // The project has its one side input already: it is selected, nothing is added.
    if (existing) {
      state.selectNode(existing.id);
      return;
    }
  }
  let id = "";
  state.edit((project: Project) => {
    if (descriptor?.instrument) id = addSource(project, type, modules);
    else if (type === "sidechain" || descriptor?.modulator)
      id = addSideBlock(project, type, selectedNode);
    else
      id = addEffect(
        project,
        type,
        selectedNode,
        isInstrumentProject(project, modules),
        descriptor?.outputs ?? [],
      );
    if (!settings) return;
    const node = nodesOf(project).find((n) => n?.id === id);
    if (node) node.params = { ...(isObject(node.params) ? node.params : {}), ...settings };
    const input = nodesOf(project).find((n) => n?.type === "input");
    if (settings.kind === "follower" && input)
      project.graph.connections.push(formatConnection({ from: input.id, to: id, port: "" }));
  });
  state.selectNode(id);
}
