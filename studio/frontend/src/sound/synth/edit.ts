// One plain edit (the engine reloads) of a synth block's settings or data.
import type { Json } from "../../model/types";
import type { StudioStore } from "../../store/studio";

export function editSynthNode(store: StudioStore, id: string, change: (node: Json) => void): void {
  store.getState().edit((project) => {
    const node = Array.isArray(project.graph?.nodes)
      ? project.graph.nodes.find((candidate: Json) => candidate?.id === id)
      : undefined;
    if (!node) return;
    if (typeof node.params !== "object" || node.params === null || Array.isArray(node.params))
      node.params = {};
    change(node);
  });
}
