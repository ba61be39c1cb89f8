// Preset values follow the controls: a value whose control is gone is dropped.
import { controlsOf, isObject, type Project } from "./types";

export function prunePresetValues(project: Project): boolean {
  if (!Array.isArray(project.presets)) return false;
  const ids = new Set(controlsOf(project).map((control) => control.id));
  let changed = false;
  for (const preset of project.presets) {
    if (!isObject(preset) || !isObject(preset.values)) continue;
    for (const key of Object.keys(preset.values))
      if (!ids.has(key)) {
        delete preset.values[key];
        changed = true;
      }
  }
  return changed;
}

/** `wanted` when no preset has that name, else the first free of wanted + " 2", " 3", ... */
export function uniquePresetName(project: Project, wanted: string): string {
  const taken = new Set(
    (Array.isArray(project.presets) ? project.presets : [])
      .filter(isObject)
      .map((preset) => preset.name),
  );
  if (!taken.has(wanted)) return wanted;
  for (let n = 2; ; n++) if (!taken.has(`${wanted} ${n}`)) return `${wanted} ${n}`;
}
