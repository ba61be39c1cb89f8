// The synth's layout: how many oscillators of which kinds, and which parts
// (filters, envelopes, LFOs, the modulation matrix) it has switched on.
import { settingValue } from "../../model/catalogue";
import type { Json, ModuleDescriptor, SettingDescriptor } from "../../model/types";

export type OscKind = "analog" | "wavetable" | "fm" | "sample";

export interface SynthLayout {
  oscillators: number;
  kinds: OscKind[];
  filters: number;
  envelopes: number;
  lfos: number;
  matrix: boolean;
  routing: "serial" | "parallel";
}

export const OSC_KINDS: readonly { kind: OscKind; name: string; blurb: string; colour: string }[] =
  [
    {
      kind: "analog",
      name: "Analog",
      blurb: "Classic shapes: saw, pulse, triangle, sine. Basses, leads, brass.",
      colour: "#f87171",
    },
    {
      kind: "wavetable",
      name: "Wavetable",
      blurb: "Moves through a table of waveforms: evolving, modern, vocal.",
      colour: "#38bdf8",
    },
    {
      kind: "fm",
      name: "FM",
      blurb: "A tone shaped by its own modulator: bells, electric pianos, metallic basses.",
      colour: "#e879f9",
    },
    {
      kind: "sample",
      name: "Sample",
      blurb: "Your recordings across the keyboard: real instruments, drums, textures.",
      colour: "#a3e635",
    },
  ];

const KIND_ORDER: readonly OscKind[] = OSC_KINDS.map((entry) => entry.kind);

export const synthDescriptor = (
  modules: readonly ModuleDescriptor[],
): ModuleDescriptor | undefined => modules.find((module) => module.type === "synth");

// The synth has some four hundred settings and the editor looks up hundreds of
// them for each drawing: each descriptor is indexed by setting name once (again
// when settings were added to it).
const indexes = new WeakMap<
  ModuleDescriptor,
  { count: number; byName: Map<string, SettingDescriptor> }
>();

function settingIndex(descriptor: ModuleDescriptor): Map<string, SettingDescriptor> {
  const known = indexes.get(descriptor);
  if (known !== undefined && known.count === descriptor.params.length) return known.byName;
  // The first setting of a name wins, as a search in the descriptor's order finds it.
  const byName = new Map<string, SettingDescriptor>();
  for (const param of descriptor.params) if (!byName.has(param.name)) byName.set(param.name, param);
  indexes.set(descriptor, { count: descriptor.params.length, byName });
  return byName;
}

export const findSetting = (
  descriptor: ModuleDescriptor | undefined,
  name: string,
): SettingDescriptor | undefined =>
  descriptor === undefined ? undefined : settingIndex(descriptor).get(name);

/** A setting's index or number, or `fallback` when the descriptor lacks it. */
export function readSetting(
  node: Json,
  descriptor: ModuleDescriptor | undefined,
  name: string,
  fallback: number,
): number {
  const setting = findSetting(descriptor, name);
  return setting ? settingValue(node, setting) : fallback;
}

/** The settings a layout is read from. */
export const LAYOUT_SETTINGS: readonly string[] = [
  "layout.oscillators",
  "layout.filters",
  "layout.envelopes",
  "layout.lfos",
  "layout.matrix",
  "routing",
  ...[1, 2, 3, 4, 5, 6].map((k) => `osc${k}.type`),
];

export function synthLayout(node: Json, descriptor: ModuleDescriptor | undefined): SynthLayout {
  const read = (name: string, fallback: number) => readSetting(node, descriptor, name, fallback);
  const kinds = [1, 2, 3, 4, 5, 6].map(
    (k) => KIND_ORDER[Math.round(read(`osc${k}.type`, 0))] ?? "analog",
  );
  return {
    oscillators: Math.round(read("layout.oscillators", 1)) + 1,
    kinds,
    filters: Math.round(read("layout.filters", 1)),
    envelopes: Math.round(read("layout.envelopes", 1)) + 1,
    lfos: Math.round(read("layout.lfos", 1)),
    matrix: Math.round(read("layout.matrix", 1)) === 1,
    routing: Math.round(read("routing", 0)) === 1 ? "parallel" : "serial",
  };
}

export function layoutSettings(layout: SynthLayout): Record<string, string> {
  const settings: Record<string, string> = {
    "layout.oscillators": String(layout.oscillators),
    "layout.filters": String(layout.filters),
    "layout.envelopes": String(layout.envelopes),
    "layout.lfos": String(layout.lfos),
    "layout.matrix": layout.matrix ? "on" : "off",
    routing: layout.routing,
  };
  for (let k = 1; k <= 6; k++) settings[`osc${k}.type`] = layout.kinds[k - 1] ?? "analog";
  return settings;
}

/** The numbers (from 1) of the active oscillators that play recordings. */
export function sampleOscillators(node: Json, descriptor: ModuleDescriptor | undefined): number[] {
  const layout = synthLayout(node, descriptor);
  return layout.kinds
    .slice(0, layout.oscillators)
    .flatMap((kind, index) => (kind === "sample" ? [index + 1] : []));
}

/** The kinds of the active oscillators, by name, joined by " + ". */
export const kindsText = (layout: SynthLayout, name: (kind: OscKind) => string): string =>
  layout.kinds
    .slice(0, layout.oscillators)
    .map((kind) => name(kind))
    .join(" + ");
