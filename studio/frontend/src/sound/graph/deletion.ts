// What Backspace or Delete removes. The canvas reports the cables of a deleted
// block as deleted too, before the block; those cables are left to
// `removeBlock`, so the key joins the chain across the gap as "Remove block" does.
import { canonicalConnection, parseConnection } from "../../model/connection";
import type { ModuleDescriptor, Project } from "../../model/types";
import { graphOf, isEnd, nodeById } from "./links";
import { removeBlock } from "./remove";

export function deleteSelection(
  project: Project,
  cables: readonly string[],
  blocks: readonly string[],
  descriptors: readonly ModuleDescriptor[],
): void {
  const removed = blocks.filter((id) => {
    const node = nodeById(project, id);
    return node !== undefined && !isEnd(node.type);
  });
  const gone = new Set(
    cables
      .filter((text) => {
        const cable = parseConnection(text);
        return !removed.includes(cable.from) && !removed.includes(cable.to);
      })
      .map(canonicalConnection),
  );
  const graph = graphOf(project);
  graph.connections = graph.connections.filter((text) => !gone.has(canonicalConnection(text)));
  for (const id of removed) removeBlock(project, id, descriptors);
}
