// The store's repairs on the graph: default positions for blocks that have
// none, cables whose end block is gone, and hand-moved cable routes whose
// cable is gone.
import { canonicalConnection, parseConnection } from "./connection";
import { connectionsOf, isObject, nodesOf, type Project } from "./types";

/** Positions every block that has none, by its depth along the connections. */
export function layoutDefault(project: Project): void {
  const nodes = nodesOf(project);
  const positions: Record<string, unknown> = isObject(project.editor?.positions)
    ? project.editor.positions
    : {};
  if (nodes.every((node) => Array.isArray(positions[node?.id]))) return;
  const depth = new Map<string, number>();
  const input = nodes.find((node) => node?.type === "input");
  if (input) depth.set(input.id, 0);
  const links = connectionsOf(project).map(parseConnection);
  for (let round = 0; round < nodes.length; round++)
    for (const link of links) {
      const from = depth.get(link.from);
      if (from === undefined) continue;
      depth.set(link.to, Math.max(depth.get(link.to) ?? 0, from + 1));
    }
  const columns = new Map<number, string[]>();
  for (const node of nodes) {
    const d = depth.get(node.id) ?? 0;
    columns.set(d, [...(columns.get(d) ?? []), node.id]);
  }
  if (!isObject(project.editor)) project.editor = {};
  if (!isObject(project.editor.positions)) project.editor.positions = {};
  const stored = project.editor.positions;
  for (const [d, column] of columns)
    column.forEach((id, index) => {
      if (Array.isArray(stored[id])) return;
      stored[id] = [d * 230, (index - (column.length - 1) / 2) * 120];
    });
}

/** Removes cable routes whose connection no longer exists; true when any went. */
export function pruneCableBends(project: Project): boolean {
  const cables = project.editor?.cables;
  if (!isObject(cables)) return false;
  const live = new Set(connectionsOf(project).map(canonicalConnection));
  let changed = false;
  for (const key of Object.keys(cables))
    if (!live.has(key)) {
      delete cables[key];
      changed = true;
    }
  if (Object.keys(cables).length === 0) {
    delete project.editor.cables;
    changed = true;
  }
  return changed;
}

/** Removes the cables that name a block the graph does not hold; true when any went. */
export function pruneDanglingConnections(project: Project): boolean {
  const connections = connectionsOf(project);
  const blocks = new Set(nodesOf(project).map((node) => node?.id));
  const kept = connections.filter((entry) => {
    const { from, to } = parseConnection(entry);
    return blocks.has(from) && blocks.has(to);
  });
  if (kept.length === connections.length) return false;
  project.graph.connections = kept;
  return true;
}
