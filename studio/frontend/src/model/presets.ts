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
