// The recordings of a sample oscillator: zones on the keyboard, each a file,
// the key it was recorded at, the keys and velocities it plays for.
import type { BackendApi } from "../../bridge/api";
import { nodesOf, type Json, type Project } from "../../model/types";
import type { StudioStore } from "../../store/studio";

export interface Zone {
  file: string;
  name?: string;
  root: number;
  lo: number;
  hi: number;
  loVel?: number;
  hiVel?: number;
  tune?: number;
  gain?: number;
  loop?: boolean;
}

const NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];

export const noteName = (n: number): string => `${NAMES[n % 12]}${Math.floor(n / 12) - 1}`;

export const isSingleKey = (zone: Zone): boolean => zone.lo === zone.hi && zone.hi === zone.root;

const NO_ZONES: readonly Zone[] = [];

export function zonesOf(project: Project | null, node: string, k: number): readonly Zone[] {
  const block = project ? nodesOf(project).find((candidate) => candidate?.id === node) : undefined;
  const list = block?.data?.samples?.[k - 1];
  return Array.isArray(list) ? list : NO_ZONES;
}

/** The node's zone list for oscillator k, made when missing. */
export function ensureZones(node: Json, k: number): Zone[] {
  if (typeof node.data !== "object" || node.data === null || Array.isArray(node.data))
    node.data = {};
  if (!Array.isArray(node.data.samples)) node.data.samples = [];
  const samples: Json[] = node.data.samples;
  while (samples.length < k) samples.push(null);
  if (!Array.isArray(samples[k - 1])) samples[k - 1] = [];
  return samples[k - 1];
}

const byName = (a: Zone, b: Zone) => (a.name ?? a.file).localeCompare(b.name ?? b.file);

/** Spreads the mapped zones over the keyboard around their roots; zones sharing a root split the velocities. */
export function spreadZones(zones: Zone[]): void {
  const mapped = zones.filter((zone) => !isSingleKey(zone));
  const roots = [...new Set(mapped.map((zone) => zone.root))].sort((a, b) => a - b);
  roots.forEach((root, i) => {
    const lo = i === 0 ? 0 : Math.floor(((roots[i - 1] as number) + root) / 2) + 1;
    const hi = i === roots.length - 1 ? 127 : Math.floor((root + (roots[i + 1] as number)) / 2);
    const sharing = mapped.filter((zone) => zone.root === root).sort(byName);
    const o = sharing.length;
    sharing.forEach((zone, t) => {
      zone.lo = lo;
      zone.hi = hi;
      zone.loVel = Math.round(1 + (126 * t) / o);
      zone.hiVel = t === o - 1 ? 127 : Math.round(1 + (126 * (t + 1)) / o) - 1;
    });
  });
}

/** Places freshly imported zones (root -1 when the file named no note) and spreads the list. */
export function placeZones(zones: Zone[], added: Zone[]): void {
  const singles = zones.filter(isSingleKey).map((zone) => zone.hi);
  let next = Math.max(36, 1 + Math.max(-1, ...singles));
  const named = added.some((zone) => zone.root >= 0);
  for (const zone of added) {
    if (zone.root < 0 && named) zone.root = 60;
    if (zone.root < 0) {
      const key = Math.min(127, next);
      Object.assign(zone, { root: key, lo: key, hi: key });
      next += 1;
    }
    zones.push(zone);
  }
  spreadZones(zones);
}

/**
 * Copies the files into the project and adds them as zones of oscillator k in
 * one edit; answers the last import error, or null.
 */
export async function importSampleZones(
  services: { api: Pick<BackendApi, "importSample">; store: StudioStore },
  node: string,
  k: number,
  paths: readonly string[],
): Promise<string | null> {
  const dir = services.store.getState().dir;
  if (dir === null) return null;
  const added: Zone[] = [];
  let failure: string | null = null;
  for (const path of paths) {
    try {
      const answer = await services.api.importSample(dir, path);
      const root = typeof answer.root === "number" && answer.root >= 0 ? answer.root : -1;
      added.push({ file: answer.file, name: answer.name, root, lo: 0, hi: 127 });
    } catch (error) {
      failure = String(error);
    }
  }
  if (added.length > 0)
    services.store.getState().edit((project) => {
      const block = nodesOf(project).find((candidate) => candidate?.id === node);
      if (block) placeZones(ensureZones(block, k), added);
    });
  return failure;
}
