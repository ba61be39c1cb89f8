// Moving a block within the chain: onto a cable, or one place earlier or later.
import {
  canonicalConnection,
  formatConnection,
  parseConnection,
  type Connection,
} from "../../model/connection";
import type { Project } from "../../model/types";
import {
  cable,
  graphOf,
  isEnd,
  linksOf,
  nodeById,
  positionOf,
  setLinks,
  setPosition,
} from "./links";
import { takeOutOfChain } from "./remove";

/** Splices the block into a cable; false when the cable starts or ends at it. */
export function insertOnCable(project: Project, id: string, text: string): boolean {
  const spliced = parseConnection(text);
  const key = canonicalConnection(text);
  if (spliced.from === id || spliced.to === id) return false;
  if (!graphOf(project).connections.some((c) => canonicalConnection(c) === key)) return false;
  takeOutOfChain(project, id);
  setLinks(project, [
    ...linksOf(project).filter((link) => formatConnection(link) !== key),
    cable(spliced.from, spliced.fromPort, id),
    cable(id, undefined, spliced.to, spliced.port),
  ]);
  return true;
}

interface ChainLinks {
  into: Connection;
  out: Connection;
}

/** The one cable into and the one cable out of a block that sits plainly in a chain. */
function chainLinks(project: Project, id: string): ChainLinks | null {
  const node = nodeById(project, id);
  if (node === undefined || isEnd(node.type)) return null;
  const links = linksOf(project);
  const into = links.filter((link) => link.to === id);
  const out = links.filter((link) => link.from === id);
  if (into.length !== 1 || out.length !== 1) return null;
  return { into: into[0] as Connection, out: out[0] as Connection };
}

interface Pair {
  first: string;
  second: string;
  before: Connection;
  after: Connection;
}

function chainPair(project: Project, id: string, direction: -1 | 1): Pair | null {
  const own = chainLinks(project, id);
  if (own === null) return null;
  const neighbour = direction < 0 ? own.into.from : own.out.to;
  const other = chainLinks(project, neighbour);
  if (other === null) return null;
  const [first, second] = direction < 0 ? [neighbour, id] : [id, neighbour];
  const firstLinks = first === id ? own : other;
  const secondLinks = second === id ? own : other;
  if (firstLinks.out.to !== second || firstLinks.out.port !== "") return null;
  if (firstLinks.into.port !== "") return null;
  return { first, second, before: firstLinks.into, after: secondLinks.out };
}

/** The block next to this one in the chain, when the two can swap places. */
export function chainNeighbour(project: Project, id: string, direction: -1 | 1): string | null {
  const pair = chainPair(project, id, direction);
  if (pair === null) return null;
  return pair.first === id ? pair.second : pair.first;
}

/** Swaps the block with its neighbour in the chain; false when it cannot move that way. */
export function moveInChain(project: Project, id: string, direction: -1 | 1): boolean {
  const pair = chainPair(project, id, direction);
  if (pair === null) return false;
  const { first, second, before, after } = pair;
  setLinks(project, [
    ...linksOf(project).filter(
      (link) =>
        link.to !== first && link.from !== second && !(link.from === first && link.to === second),
    ),
    cable(before.from, before.fromPort, second),
    { from: second, to: first, port: "" },
    { from: first, to: after.to, port: after.port },
  ]);
  const a = positionOf(project, first);
  const b = positionOf(project, second);
  if (a && b) {
    setPosition(project, first, b);
    setPosition(project, second, a);
  }
  return true;
}
