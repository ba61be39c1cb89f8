// Adding blocks: where a new block goes in the chain, what it is cabled to and
// where it lands on the canvas.
import { type Connection } from "../../model/connection";
import { uniqueId } from "../../model/ids";
import { isInstrumentType } from "../../model/catalogue";
import { nodesOf, type ModuleDescriptor, type Project } from "../../model/types";
import {
  cable,
  downstreamOf,
  graphOf,
  insertBeforeLast,
  isEnd,
  linksOf,
  nodeById,
  nodeIds,
  nodeOfType,
  positionOf,
  positionsOf,
  setLinks,
  setPosition,
} from "./links";

type Destination = Pick<Connection, "to" | "port">;

/** A sound source: after the current source's place, or in place of the input. */
export function addSource(
  project: Project,
  type: string,
  descriptors: readonly ModuleDescriptor[],
): string {
  const id = uniqueId(nodeIds(project), type);
  const nodes = nodesOf(project);
  const source = nodes.find((node) => isInstrumentType(descriptors, node?.type));
  const inputId: string = nodeOfType(project, "input")?.id ?? "in";
  const head: string = source?.id ?? inputId;
  const links = linksOf(project);
  let destinations: Destination[] = links
    .filter((link) => link.from === head)
    .map(({ to, port }) => ({ to, port }));
  if (destinations.length === 0) {
    const feeds = new Set(links.map((link) => link.from));
    const fed = new Set(links.map((link) => link.to));
    const chainStart = nodes.find(
      (node) =>
        !isEnd(node?.type) &&
        !isInstrumentType(descriptors, node?.type) &&
        !fed.has(node?.id) &&
        feeds.has(node?.id),
    );
    destinations = [{ to: chainStart?.id ?? nodeOfType(project, "output")?.id ?? "out", port: "" }];
  }
  const kept = source ? links : links.filter((link) => link.from !== inputId);
  setLinks(project, [...kept, ...destinations.map((d) => ({ from: id, to: d.to, port: d.port }))]);
  const list = graphOf(project).nodes;
  list.splice(list.length === 0 ? 0 : 1, 0, { id, type });
  const at = positionOf(project, head);
  if (at) setPosition(project, id, source ? [at[0], at[1] + 110] : at);
  return id;
}

/** A modulator or the sidechain input: no cables, placed under a nearby block. */
export function addSideBlock(project: Project, type: string, near: string | null): string {
  const id = uniqueId(nodeIds(project), type === "modulator" ? "lfo" : type);
  insertBeforeLast(project, { id, type });
  const inputId = nodeOfType(project, "input")?.id;
  const origin = (near !== null ? positionOf(project, near) : undefined) ??
    (inputId !== undefined ? positionOf(project, inputId) : undefined) ?? [0, 0];
  const taken = Object.values(positionsOf(project)).filter(Array.isArray);
  let y = origin[1] + 132;
  const crowded = () =>
    taken.some((p) => Math.abs(Number(p[0]) - origin[0]) < 150 && Math.abs(Number(p[1]) - y) < 60);
  while (crowded()) y += 88;
  setPosition(project, id, [origin[0], y]);
  return id;
}

/** An effect: after the selected block, else before the output. */
export function addEffect(
  project: Project,
  type: string,
  selected: string | null,
  instrument: boolean,
  outputPorts: readonly string[],
): string {
  const id = uniqueId(nodeIds(project), type);
  const outputId: string = nodeOfType(project, "output")?.id ?? "out";
  const inputId: string = nodeOfType(project, "input")?.id ?? "in";
  // A selection the project no longer holds (after an undo) anchors nothing.
  const anchor =
    selected !== null && selected !== outputId && nodeById(project, selected) !== undefined
      ? selected
      : null;
  const links = linksOf(project);
  const replaced =
    anchor !== null
      ? links.filter((link) => link.from === anchor)
      : links.filter((link) => link.to === outputId);
  if (anchor === null && replaced.length === 0 && !instrument)
    replaced.push({ from: inputId, to: outputId, port: "" });
  const feeders = anchor !== null ? [anchor] : [...new Set(replaced.map((link) => link.from))];
  let receivers: Destination[] =
    anchor !== null ? replaced.map(({ to, port }) => ({ to, port })) : [{ to: outputId, port: "" }];
  if (receivers.length === 0) receivers = [{ to: outputId, port: "" }];
  const ports = outputPorts.length > 0 ? outputPorts : [""];
  setLinks(project, [
    ...links.filter((link) => !replaced.includes(link)),
    ...feeders.map((from) => ({ from, to: id, port: "" })),
    ...receivers.flatMap((r) => ports.map((fromPort) => cable(id, fromPort, r.to, r.port))),
  ]);
  insertBeforeLast(project, { id, type });
  const at = feeders[0] !== undefined ? positionOf(project, feeders[0]) : undefined;
  if (at) {
    setPosition(project, id, [at[0] + 230, at[1]]);
    for (const other of downstreamOf(project, id)) {
      const p = other === id ? undefined : positionOf(project, other);
      if (p) setPosition(project, other, [p[0] + 230, p[1]]);
    }
  }
  return id;
}
