// What the canvas draws, derived from the project: one block per graph node,
// one cable per connection, one modulation line per modulator and block it
// moves; and the connection text a dragged cable makes.
import { catalogueEntry, isInstrumentProject, splitTarget } from "../../model/catalogue";
import { formatConnection, parseConnection, type Connection } from "../../model/connection";
import {
  connectionsOf,
  controlsOf,
  isObject,
  nodesOf,
  type Json,
  type ModuleDescriptor,
  type Project,
} from "../../model/types";
import { blockColor, blockLabel, nodeTitle } from "../catalogue";
import type { Bend, Point } from "./cables/route";

export interface BlockPorts {
  inputs: string[];
  outputs: string[];
  sendsAudio: boolean;
  modulator: boolean;
}

export interface BlockData extends BlockPorts {
  [key: string]: unknown;
  type: string;
  title: string;
  subtitle: string | null;
  /** Whether a modulation line ends on it: only then has it the handle such a line attaches to. */
  modulated: boolean;
}

export interface CableData {
  [key: string]: unknown;
  color: string;
  bend: Bend | null;
  lane: number;
}

/** The unnamed output handle of a block with at most one output. */
export const MAIN_OUTPUT = "out";
/** The hidden handles modulation lines attach to. */
export const MOD_HANDLE = "mod";
export const IO_CABLE_COLOR = "#9aa8ac";
export const CABLE_COLOR = "var(--text-3)";

const isIo = (type: string) => type === "input" || type === "output" || type === "sidechain";

function isModulator(descriptor: ModuleDescriptor | undefined, type: string): boolean {
  return descriptor ? descriptor.modulator === true : type === "modulator";
}

/** The name of a node's `kind` choice, stored as the name or as its index. */
function kindOf(node: Json, descriptor: ModuleDescriptor | undefined): string | undefined {
  const value = isObject(node?.params) ? node.params.kind : undefined;
  if (typeof value === "number")
    return descriptor?.params.find((p) => p.name === "kind")?.choices?.[value];
  return typeof value === "string" ? value : undefined;
}

export function blockPorts(node: Json, descriptors: readonly ModuleDescriptor[]): BlockPorts {
  const type = String(node?.type ?? "");
  const descriptor = catalogueEntry(descriptors, type);
  const modulator = isModulator(descriptor, type);
  let inputs: string[];
  if (type === "input" || type === "sidechain") inputs = [];
  else if (type === "output") inputs = ["in"];
  else if (modulator) inputs = kindOf(node, descriptor) === "follower" ? ["in"] : [];
  else inputs = descriptor ? [...(descriptor.inputs ?? [])] : ["in"];
  return {
    inputs,
    outputs: type === "output" ? [] : [...(descriptor?.outputs ?? [])],
    sendsAudio: type !== "output" && !modulator,
    modulator,
  };
}

export function blockData(
  node: Json,
  descriptors: readonly ModuleDescriptor[],
  modulated = false,
): BlockData {
  const type = String(node?.type ?? "");
  const ports = blockPorts(node, descriptors);
  const ownLabel = typeof node?.label === "string" && node.label !== "";
  return {
    ...ports,
    type,
    title: nodeTitle(node),
    subtitle: !isIo(type) && (ownLabel || ports.modulator) ? blockLabel(type) : null,
    modulated,
  };
}

/** The input of an instrument project is not drawn while nothing leaves it. */
export function hiddenBlocks(
  project: Project,
  descriptors: readonly ModuleDescriptor[],
): Set<string> {
  const hidden = new Set<string>();
  if (!isInstrumentProject(project, descriptors)) return hidden;
  const feeding = new Set(connectionsOf(project).map((text) => parseConnection(text).from));
  for (const node of nodesOf(project))
    if (node?.type === "input" && !feeding.has(node.id)) hidden.add(node.id);
  return hidden;
}

export function cableColor(sourceType: string | undefined): string {
  if (sourceType === undefined || sourceType === "input" || sourceType === "output")
    return IO_CABLE_COLOR;
  return blockColor(sourceType) ?? CABLE_COLOR;
}

/** The handle a cable's end plugs into. */
export function cableHandles(
  cable: string | Connection,
  typeOf: (id: string) => string | undefined,
  descriptors: readonly ModuleDescriptor[],
): { sourceHandle: string; targetHandle: string } {
  const link = typeof cable === "string" ? parseConnection(cable) : cable;
  const sourceType = typeOf(link.from);
  const outputs = sourceType ? (catalogueEntry(descriptors, sourceType)?.outputs ?? []) : [];
  const sourceHandle =
    outputs.length > 1 ? (link.fromPort ?? outputs[0] ?? MAIN_OUTPUT) : MAIN_OUTPUT;
  const targetType = typeOf(link.to);
  const firstInput =
    targetType === "output" || targetType === undefined
      ? "in"
      : (catalogueEntry(descriptors, targetType)?.inputs?.[0] ?? "in");
  return { sourceHandle, targetHandle: link.port || firstInput };
}

export interface HandleConnection {
  source: string;
  sourceHandle?: string | null | undefined;
  target: string;
  targetHandle?: string | null | undefined;
}

/** The connection text of a cable dragged between two handles. */
export function connectionText(
  c: HandleConnection,
  typeOf: (id: string) => string | undefined,
  descriptors: readonly ModuleDescriptor[],
): string {
  const sourceType = typeOf(c.source) ?? "";
  const targetType = typeOf(c.target) ?? "";
  const outputs = catalogueEntry(descriptors, sourceType)?.outputs ?? [];
  const fromPort = outputs.length > 1 && c.sourceHandle ? c.sourceHandle : undefined;
  const firstInput =
    targetType === "input" || targetType === "output"
      ? "in"
      : (catalogueEntry(descriptors, targetType)?.inputs?.[0] ?? "in");
  const port = c.targetHandle && c.targetHandle !== firstInput ? c.targetHandle : "";
  return formatConnection(
    fromPort
      ? { from: c.source, fromPort, to: c.target, port }
      : { from: c.source, to: c.target, port },
  );
}

export interface ModulationLine {
  id: string;
  source: string;
  target: string;
}

/** One line per modulator and block it moves, directly or through a control. */
export function modulationLines(project: Project): ModulationLine[] {
  const nodes = new Set(nodesOf(project).map((node) => node?.id));
  const controls = new Map(controlsOf(project).map((control) => [control.id, control]));
  const lines: ModulationLine[] = [];
  const made = new Set<string>();
  const modulations: unknown[] = Array.isArray(project.modulations) ? project.modulations : [];
  for (const m of modulations) {
    if (!isObject(m)) continue;
    const source = String(m.source ?? "");
    const target = splitTarget(String(m.target ?? ""));
    const blocks =
      "node" in target
        ? [target.node]
        : (controls.get(target.control)?.targets ?? []).map((t: Json) => String(t?.node));
    for (const block of blocks) {
      const id = `mod:${source}:${block}`;
      if (block === source || !nodes.has(block) || made.has(id)) continue;
      made.add(id);
      lines.push({ id, source, target: block });
    }
  }
  return lines;
}

/** A stored cable route, when it is one. */
export function storedBend(project: Project, text: string): Bend | null {
  const bend = project.editor?.cables?.[text];
  if (!isObject(bend)) return null;
  if (typeof bend.x === "number") return { x: bend.x };
  if (typeof bend.y === "number") return { y: bend.y };
  return null;
}

export function storedPosition(project: Project, id: string): Point {
  const at = project.editor?.positions?.[id];
  return Array.isArray(at) ? { x: Number(at[0]) || 0, y: Number(at[1]) || 0 } : { x: 0, y: 0 };
}
