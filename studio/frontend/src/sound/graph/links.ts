// Reading and writing the graph's cables and the editor's block positions,
// and the questions every graph operation asks of them.
import { formatConnection, parseConnection, type Connection } from "../../model/connection";
import { connectionsOf, isObject, nodesOf, type Json, type Project } from "../../model/types";

export type Point = [number, number];

/** The first of several equal cables, and no cable from a block to itself. */
export function dedupeConnections(list: readonly Connection[]): Connection[] {
  const seen = new Set<string>();
  return list.filter((link) => {
    const text = formatConnection(link);
    if (link.from === link.to || seen.has(text)) return false;
    seen.add(text);
    return true;
  });
}

export const linksOf = (project: Project): Connection[] =>
  connectionsOf(project).map(parseConnection);

/** Ensures the graph's two lists exist and answers the draft's graph. */
export function graphOf(project: Project): { nodes: Json[]; connections: unknown[] } {
  if (!isObject(project.graph)) project.graph = {};
  if (!Array.isArray(project.graph.nodes)) project.graph.nodes = [];
  if (!Array.isArray(project.graph.connections)) project.graph.connections = [];
  return project.graph;
}

/** Writes the cables, deduplicated and in canonical text. */
export function setLinks(project: Project, list: readonly Connection[]): void {
  graphOf(project).connections = dedupeConnections(list).map(formatConnection);
}

/** The block and every block reachable from it along cables. */
export function downstreamOf(project: Project, id: string): Set<string> {
  const next = new Map<string, string[]>();
  for (const link of linksOf(project))
    next.set(link.from, [...(next.get(link.from) ?? []), link.to]);
  const found = new Set([id]);
  const queue = [id];
  for (let at = queue.pop(); at !== undefined; at = queue.pop())
    for (const to of next.get(at) ?? [])
      if (!found.has(to)) {
        found.add(to);
        queue.push(to);
      }
  return found;
}

/** Whether a cable from -> to would close a loop. */
export const wouldLoop = (project: Project, from: string, to: string): boolean =>
  from === to || downstreamOf(project, to).has(from);

export const nodeOfType = (project: Project, type: string): Json | undefined =>
  nodesOf(project).find((node) => node?.type === type);

export const nodeById = (project: Project, id: string): Json | undefined =>
  nodesOf(project).find((node) => node?.id === id);

export const nodeIds = (project: Project): string[] =>
  nodesOf(project).map((node) => String(node?.id));

export const isEnd = (type: unknown) => type === "input" || type === "output";

/** Inserts a block just before the last one (the output, as the templates have it). */
export function insertBeforeLast(project: Project, node: Json): void {
  const nodes = graphOf(project).nodes;
  nodes.splice(Math.max(0, nodes.length - 1), 0, node);
}

export function positionOf(project: Project, id: string): Point | undefined {
  const stored = project.editor?.positions?.[id];
  return Array.isArray(stored) && stored.length >= 2
    ? [Number(stored[0]), Number(stored[1])]
    : undefined;
}

export function positionsOf(project: Project): Record<string, Json> {
  if (!isObject(project.editor)) project.editor = {};
  if (!isObject(project.editor.positions)) project.editor.positions = {};
  return project.editor.positions;
}

export function setPosition(project: Project, id: string, point: Point): void {
  positionsOf(project)[id] = [point[0], point[1]];
}

/** A cable from a block (through an output port when named) into a block's port. */
export const cable = (
  from: string,
  fromPort: string | undefined,
  to: string,
  port = "",
): Connection => (fromPort ? { from, fromPort, to, port } : { from, to, port });
