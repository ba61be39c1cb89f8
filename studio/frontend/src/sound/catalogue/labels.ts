// Names of blocks, settings and choices as the page shows them, and which
// settings a block shows for its current choices.
import { translate } from "../../i18n/language";
import { isObject, type Json } from "../../model/types";
import { CATALOGUE, PORT_LABELS, type PresetValue } from "./rows";
import { synthLabels } from "./synthLabels";

const BAND_SETTING = /^b(\d+)\.(.+)$/;
const STEP_SETTING = /^step(\d+)$/;
const NOTE_VALUE = /^(\d+\/\d+)([TD])$/;

/** The type's label, else the type name itself. */
export function blockLabel(type: string): string {
  const row = CATALOGUE[type];
  return row ? translate(row.label) : type;
}

const catalogueSettingLabel = (type: string, setting: string): string | undefined =>
  CATALOGUE[type]?.params?.[setting];

export function settingLabel(type: string, setting: string): string {
  if (type === "filter") {
    const band = BAND_SETTING.exec(setting);
    if (band) {
      const rest = band[2] as string;
      const label = catalogueSettingLabel(type, rest);
      return `${translate("Band {n}", { n: band[1] as string })} ${label ? translate(label) : rest}`;
    }
  }
  if (type === "modulator") {
    const step = STEP_SETTING.exec(setting);
    if (step) return translate("Step {n}", { n: step[1] as string });
  }
  if (type === "synth") return synthLabels().settingLabel(setting);
  const label = catalogueSettingLabel(type, setting);
  return label ? translate(label) : setting;
}

export function choiceLabel(type: string, setting: string, choice: string): string {
  if (type === "synth") {
    if (setting.endsWith(".dest") && choice !== "off") return settingLabel("synth", choice);
    return synthLabels().choiceLabel(setting, choice) ?? choice;
  }
  const label = CATALOGUE[type]?.choices?.[setting.replace(BAND_SETTING, "$2")]?.[choice];
  if (label) return translate(label);
  const note = NOTE_VALUE.exec(choice);
  if (note) return `${note[1]} ${translate(note[2] === "T" ? "triplet" : "dotted")}`;
  return choice;
}

/** A port's label, else the port's own name. */
export function portLabel(port: string): string {
  const label = PORT_LABELS[port];
  return label ? translate(label) : port;
}

/**
 * Whether a setting shows, given the current choice name of each setting of
 * the same block (`undefined` for a setting the block does not have).
 */
export function settingVisible(
  type: string,
  setting: string,
  choiceOf: (name: string) => string | undefined,
  seen: ReadonlySet<string> = new Set(),
): boolean {
  const rule = CATALOGUE[type]?.showIf?.[setting];
  if (!rule || seen.has(setting)) return true;
  const choice = choiceOf(rule.setting);
  if (choice === undefined) return true;
  return (
    rule.is.includes(choice) &&
    settingVisible(type, rule.setting, choiceOf, new Set([...seen, setting]))
  );
}

/** The stored choice name of a node's kind setting, by name or by index. */
function storedChoice(node: Json, type: string, setting: string): string | undefined {
  const value = isObject(node?.params) ? node.params[setting] : undefined;
  if (typeof value === "string") return value;
  if (typeof value === "number")
    return Object.keys(CATALOGUE[type]?.choices?.[setting] ?? {})[value];
  return undefined;
}

/** A block's title: its own label, a modulator's kind, else its type's label. */
export function nodeTitle(node: Json): string {
  if (typeof node?.label === "string" && node.label !== "") return node.label;
  const type = String(node?.type ?? "");
  if (type === "modulator")
    return choiceLabel(type, "kind", storedChoice(node, type, "kind") ?? "lfo");
  return blockLabel(type);
}

export interface PaletteVariant {
  label: string;
  settings: Record<string, PresetValue>;
}

/** The palette's ready-made variants of a type, else one per kind of a multi-kind type. */
export function paletteVariants(type: string): PaletteVariant[] {
  const row = CATALOGUE[type];
  if (!row) return [];
  if (row.palette)
    return row.palette.map((entry) => ({
      label: translate(entry.label),
      settings: { ...entry.params },
    }));
  const kinds = row.kindDefaults;
  if (!kinds) return [];
  return Object.entries(kinds.values).map(([kind, values]) => ({
    label: choiceLabel(type, kinds.param, kind),
    settings: { ...values, [kinds.param]: kind },
  }));
}

/** The type's colour, grey for a type the catalogue does not know. */
export const blockColor = (type: string): string | undefined => CATALOGUE[type]?.color;

/** The type's one-line description, translated; empty for an unknown type. */
export function blockBlurb(type: string): string {
  const row = CATALOGUE[type];
  return row ? translate(row.blurb) : "";
}
