// The synth's 16-slot modulation matrix and the sources that can fill it.
import type { Json, ModuleDescriptor } from "../../model/types";
import { findSetting, readSetting, type SynthLayout } from "./layout";

export const SLOT_COUNT = 16;
export const MATRIX_FULL = "All 16 modulation slots are in use, or this one is already there.";

export const MOD_SOURCES: readonly {
  id: string;
  colour: string;
  available: (layout: SynthLayout) => boolean;
}[] = [
  { id: "lfo1", colour: "#22d3ee", available: (l) => l.lfos >= 1 },
  { id: "lfo2", colour: "#2dd4bf", available: (l) => l.lfos >= 2 },
  { id: "lfo3", colour: "#34d399", available: (l) => l.lfos >= 3 },
  { id: "env2", colour: "#fbbf24", available: (l) => l.envelopes >= 2 },
  { id: "env3", colour: "#f59e0b", available: (l) => l.envelopes >= 3 },
  ...["env1", "velocity", "key", "modwheel", "pressure", "timbre", "bend", "random"].map(
    (id, index) => ({
      id,
      colour:
        ["#fcd34d", "#fb923c", "#60a5fa", "#f472b6", "#f87171", "#a3e635", "#c084fc", "#a78bfa"][
          index
        ] ?? "#a3a7af",
      available: () => true,
    }),
  ),
];

export const sourceColour = (source: string): string =>
  MOD_SOURCES.find((entry) => entry.id === source)?.colour ?? "#a3a7af";

export const availableSources = (layout: SynthLayout): string[] =>
  MOD_SOURCES.filter((entry) => entry.available(layout)).map((entry) => entry.id);

export interface MatrixSlot {
  k: number;
  source: string;
  dest: string;
  amount: number;
  via: string;
}

const FIELDS = ["source", "dest", "amount", "via"] as const;

/** The settings of every slot. */
export const MATRIX_SETTINGS: readonly string[] = Array.from({ length: SLOT_COUNT }, (_, i) =>
  FIELDS.map((field) => `mod${i + 1}.${field}`),
).flat();

function choiceAt(
  node: Json,
  descriptor: ModuleDescriptor | undefined,
  name: string,
  absent: string,
) {
  const choices = findSetting(descriptor, name)?.choices ?? [];
  return choices[Math.round(readSetting(node, descriptor, name, -1))] ?? absent;
}

export function matrixSlots(node: Json, descriptor: ModuleDescriptor | undefined): MatrixSlot[] {
  const slots: MatrixSlot[] = [];
  for (let k = 1; k <= SLOT_COUNT; k++) {
    if (!FIELDS.every((field) => findSetting(descriptor, `mod${k}.${field}`))) continue;
    slots.push({
      k,
      source: choiceAt(node, descriptor, `mod${k}.source`, "off"),
      dest: choiceAt(node, descriptor, `mod${k}.dest`, "off"),
      amount: readSetting(node, descriptor, `mod${k}.amount`, 0),
      via: choiceAt(node, descriptor, `mod${k}.via`, "none"),
    });
  }
  return slots;
}

export const slotInUse = (slot: MatrixSlot): boolean =>
  slot.source !== "off" || slot.dest !== "off";

/** The rings each destination knob shows: amount and source colour of the slots in use moving it. */
export function modulationRings(
  slots: readonly MatrixSlot[],
): Map<string, { amount: number; color: string }[]> {
  const rings = new Map<string, { amount: number; color: string }[]>();
  for (const slot of slots) {
    if (!slotInUse(slot)) continue;
    const ring = { amount: slot.amount, color: sourceColour(slot.source) };
    rings.set(slot.dest, [...(rings.get(slot.dest) ?? []), ring]);
  }
  return rings;
}

const paramsOf = (node: Json): Record<string, Json> => {
  if (typeof node.params !== "object" || node.params === null || Array.isArray(node.params))
    node.params = {};
  return node.params;
};

/** Fills the first free slot with `source` moving `dest`; false when already there or full. */
export function assignModulation(
  node: Json,
  descriptor: ModuleDescriptor | undefined,
  source: string,
  dest: string,
): boolean {
  const slots = matrixSlots(node, descriptor);
  if (slots.some((slot) => slot.source === source && slot.dest === dest)) return false;
  const free = slots.find((slot) => !slotInUse(slot));
  if (!free) return false;
  const params = paramsOf(node);
  params[`mod${free.k}.source`] = source;
  params[`mod${free.k}.dest`] = dest;
  params[`mod${free.k}.amount`] = 0.5;
  params[`mod${free.k}.via`] = "none";
  params["layout.matrix"] = "on";
  return true;
}

/** Brings slot k back to its defaults. */
export function clearSlot(node: Json, k: number): void {
  const params = paramsOf(node);
  for (const field of FIELDS) delete params[`mod${k}.${field}`];
}
