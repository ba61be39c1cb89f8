// The plug-in's factory presets: a control's value in a preset, the sound
// captured from the engine, and the edits of the list.
import type { BackendApi } from "../bridge/api";
import { controlRange } from "../controls/model";
import {
  controlsOf,
  deepCopy,
  isObject,
  type Control,
  type Json,
  type Project,
} from "../model/types";
import { uniquePresetName } from "../model/presets";

export const presetsOf = (project: Project): Json[] =>
  Array.isArray(project.presets) ? project.presets : [];

export function presetValue(preset: Json, control: Control): number {
  const held = isObject(preset?.values) ? preset.values[control.id] : undefined;
  if (typeof held === "number") return held;
  if (typeof control.default === "number") return control.default;
  return controlRange(control)[0];
}

/**
 * The values the engine plays now, one per control. A failed call answers
 * the error text instead: a preset must never claim to be a sound that was
 * not read.
 */
export async function capture(
  api: Pick<BackendApi, "getParams">,
  project: Project,
): Promise<{ values: Record<string, number> } | { error: string }> {
  try {
    const answer = await api.getParams(controlsOf(project).map((c) => c.id));
    return { values: isObject(answer) ? answer : {} };
  } catch (error) {
    return { error: String(error) };
  }
}

/** The distinct non-empty categories, in the order they first appear. */
export function categories(project: Project): string[] {
  const out: string[] = [];
  for (const preset of presetsOf(project)) {
    const c = preset?.category;
    if (typeof c === "string" && c !== "" && !out.includes(c)) out.push(c);
  }
  return out;
}

export function addPreset(project: Project, name: string, values: Record<string, number>): number {
  if (!Array.isArray(project.presets)) project.presets = [];
  project.presets.push({ name: uniquePresetName(project, name), values });
  return project.presets.length - 1;
}

export function duplicatePreset(project: Project, index: number): void {
  const list = presetsOf(project);
  const copy = deepCopy(list[index]);
  copy.name = uniquePresetName(project, String(copy.name ?? ""));
  list.splice(index + 1, 0, copy);
}

export function movePreset(project: Project, index: number, to: number): void {
  const list = presetsOf(project);
  const [preset] = list.splice(index, 1);
  list.splice(to, 0, preset);
}

export function deletePreset(project: Project, index: number): void {
  presetsOf(project).splice(index, 1);
  if (presetsOf(project).length === 0) delete project.presets;
}

export function startFromPreset(project: Project, index: number): void {
  const preset = presetsOf(project)[index];
  for (const control of controlsOf(project)) control.default = presetValue(preset, control);
}
