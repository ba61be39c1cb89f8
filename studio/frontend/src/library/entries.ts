// The library's records as the back end answers them, and the rules that
// order and pick among them.
import { translate } from "../i18n/language";
import { isObject } from "../model/types";

export interface ProjectEntry {
  dir: string;
  name: string;
  description: string;
  modified: number;
}

export interface TemplateEntry {
  id: string;
  name: string;
  description: string;
  instrument: boolean;
}

export type PluginKind = "instrument" | "effect";

/** The order in which the dialog offers the templates. */
export const TEMPLATE_ORDER: readonly string[] = [
  "drive",
  "glue",
  "timbre",
  "analog",
  "wavetable",
  "fm",
  "hybrid",
  "sampler",
  "empty-instrument",
  "blank",
];

/** Templates in the dialog's order: an unknown id before every listed one, ties as answered. */
export function sortTemplates(list: readonly TemplateEntry[]): TemplateEntry[] {
  const rank = (id: string) => TEMPLATE_ORDER.indexOf(id);
  // Array.prototype.sort is stable, so equal ranks keep the answer's order.
  return [...list].sort((a, b) => rank(a.id) - rank(b.id));
}

/** The first template of a kind in the sorted list, or none. */
export function firstOfKind(list: readonly TemplateEntry[], kind: PluginKind): string {
  return list.find((t) => t.instrument === (kind === "instrument"))?.id ?? "";
}

/** The project edited last: the greatest `modified`, the first of equal ones. */
export function heroOf(projects: readonly ProjectEntry[]): ProjectEntry | null {
  let hero: ProjectEntry | null = null;
  for (const project of projects) if (!hero || project.modified > hero.modified) hero = project;
  return hero;
}

/** The line under the library's heading; a blank that keeps its height while the list is unknown. */
export function countLine(count: number | null): string {
  if (count === null) return "\u00a0";
  if (count === 0) return translate("Create your own audio plugins and use them in any DAW.");
  if (count === 1) return translate("One plugin, ready for any DAW.");
  return translate("{n} plugins, ready for any DAW.", { n: count });
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** A project record of "list_projects", with missing fields read as empty. */
export function projectEntry(value: unknown): ProjectEntry | null {
  if (!isObject(value) || typeof value.dir !== "string") return null;
  const modified = Number(value.modified);
  return {
    dir: value.dir,
    name: text(value.name),
    description: text(value.description),
    modified: Number.isFinite(modified) ? modified : 0,
  };
}

/** A template record of "list_templates". */
export function templateEntry(value: unknown): TemplateEntry | null {
  if (!isObject(value) || typeof value.id !== "string") return null;
  return {
    id: value.id,
    name: text(value.name),
    description: text(value.description),
    instrument: value.instrument === true,
  };
}

export function entriesOf<T>(answer: unknown, read: (value: unknown) => T | null): T[] {
  if (!Array.isArray(answer)) return [];
  return answer.map(read).filter((entry): entry is T => entry !== null);
}
