// Taking blocks out: the chain is joined across the gap, and what pointed at
// the block (control targets, modulations, its position) goes with it.
import { isInstrumentType, SIDECHAIN_PORT, splitTarget } from "../../model/catalogue";
import { formatConnection, parseConnection } from "../../model/connection";
import {
  controlsOf,
  isObject,
  nodesOf,
  type ModuleDescriptor,
  type Project,
} from "../../model/types";
import { cable, graphOf, linksOf, nodeById, nodeOfType, setLinks } from "./links";

/**
 * Joins every cable into the block's sound inputs (every input but the sidechain's: a Blend's
 * dry and wet both) to every cable out of it, and unplugs the block.
 */
export function takeOutOfChain(project: Project, id: string): void {
  const links = linksOf(project);
  const into = links.filter((link) => link.to === id && link.port !== SIDECHAIN_PORT);
  const out = links.filter((link) => link.from === id);
  setLinks(project, [
    ...links.filter((link) => link.from !== id && link.to !== id),
    ...into.flatMap((a) => out.map((b) => cable(a.from, a.fromPort, b.to, b.port))),
  ]);
}

/** Keeps the modulations whose source block and target still exist. */
export function pruneModulations(project: Project): void {
  if (!Array.isArray(project.modulations)) return;
  const nodes = new Set(nodesOf(project).map((node) => node?.id));
  const controls = new Set(controlsOf(project).map((control) => control.id));
  project.modulations = project.modulations.filter((m: unknown) => {
    if (!isObject(m) || !nodes.has(m.source)) return false;
    const target = splitTarget(String(m.target ?? ""));
    return "control" in target ? controls.has(target.control) : nodes.has(target.node);
  });
  if (project.modulations.length === 0) delete project.modulations;
}

export function removeBlock(
  project: Project,
  id: string,
  descriptors: readonly ModuleDescriptor[],
): void {
  const node = nodeById(project, id);
  const input = nodeOfType(project, "input");
  const links = linksOf(project);
  const lastSource =
    node !== undefined &&
    isInstrumentType(descriptors, node.type) &&
    !nodesOf(project).some((n) => n !== node && isInstrumentType(descriptors, n?.type));
  if (lastSource && input && !links.some((link) => link.from === input.id)) {
    const handedOver = links
      .filter((link) => link.from === id)
      .map((link) => formatConnection({ ...link, from: input.id }));
    graphOf(project).connections.push(...handedOver);
    setLinks(project, graphOf(project).connections.map(parseConnection));
  }
  takeOutOfChain(project, id);
  graphOf(project).nodes = nodesOf(project).filter((n) => n?.id !== id);
  for (const control of controlsOf(project))
    if (Array.isArray(control.targets))
      control.targets = control.targets.filter((t: unknown) => !isObject(t) || t.node !== id);
  pruneModulations(project);
  if (isObject(project.editor?.positions)) delete project.editor.positions[id];
}
