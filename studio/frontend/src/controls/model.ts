// The plug-in's controls as the Controls tab sees them: stepped or continuous,
// their range, start and value texts, the widget they are drawn with, and the
// edits that turn one kind into the other or change the list of options.
import type { Draft } from "immer";
import { catalogueEntry, settingValue } from "../model/catalogue";
import { uniqueId } from "../model/ids";
import {
  controlsOf,
  isObject,
  nodesOf,
  type Control,
  type Json,
  type ModuleDescriptor,
  type Project,
} from "../model/types";
import { formatValue, isLogSetting } from "../sound/catalogue";
import { pruneModulations } from "../sound/graph/remove";
import type { EditOptions } from "../store/studio";

/** An edit of one control (and of the project around it), as the editor's parts make it. */
export type ControlChange = (
  change: (control: Draft<Control>, project: Draft<Project>) => void,
  options?: EditOptions,
) => void;

export interface WidgetKind {
  id: string;
  label: string;
  stepped: boolean;
}

export const widgetKinds: readonly WidgetKind[] = [
  { id: "knob", label: "Knob", stepped: false },
  { id: "slider", label: "Slider", stepped: false },
  { id: "number", label: "Number box", stepped: false },
  { id: "button", label: "On/off button", stepped: true },
  { id: "momentary", label: "Momentary button", stepped: true },
  { id: "selector", label: "Selector", stepped: true },
  { id: "menu", label: "Drop-down menu", stepped: true },
  { id: "segmented", label: "Option buttons", stepped: true },
  { id: "rotary", label: "Stepped knob", stepped: true },
];

export const controlUnits: readonly string[] = ["", "dB", "%", "Hz", "ms", "s", "st", "x"];

export const isStepped = (control: Control): boolean =>
  Array.isArray(control.labels) && control.labels.length > 0;

export const optionsOf = (control: Control): string[] =>
  Array.isArray(control.labels) ? control.labels : [];

export function controlRange(control: Control): [number, number] {
  if (isStepped(control)) return [0, optionsOf(control).length - 1];
  return [control.min ?? 0, control.max ?? 1];
}

export function startValue(control: Control): number {
  return typeof control.default === "number" ? control.default : controlRange(control)[0];
}

export function currentValue(control: Control, values: Record<string, number>): number {
  const value = values[control.id];
  return typeof value === "number" ? value : startValue(control);
}

export const optionIndex = (control: Control, value: number): number =>
  Math.round(value - controlRange(control)[0]);

export function valueText(control: Control, value: number): string {
  if (isStepped(control)) return optionsOf(control)[optionIndex(control, value)] ?? "";
  return formatValue(
    value,
    typeof control.unit === "string" ? control.unit : "",
    typeof control.decimals === "number" ? control.decimals : undefined,
  );
}

export function widgetOf(control: Control): string {
  const stepped = isStepped(control);
  const kind = widgetKinds.find((k) => k.id === control.widget);
  if (kind && kind.stepped === stepped) return kind.id;
  if (!stepped) return "knob";
  return optionsOf(control).length > 4 ? "menu" : "selector";
}

export function newControl(project: Project): Control {
  return {
    id: uniqueId(
      controlsOf(project).map((c) => c.id),
      "control",
    ),
    name: "New control",
    min: 0,
    max: 100,
    default: 50,
    unit: "%",
    decimals: 0,
    targets: [],
  };
}

/** A fresh control's range and unit. */
function resetRange(control: Control): void {
  Object.assign(control, { min: 0, max: 100, default: 50, unit: "%", decimals: 0 });
}

export function convertToStepped(control: Control): void {
  control.labels = ["Off", "On"];
  for (const key of ["min", "max", "unit", "decimals", "taper"]) delete control[key];
  control.default = 0;
  control.targets = (Array.isArray(control.targets) ? control.targets : []).map((t: Json) => ({
    node: t?.node,
    param: t?.param,
    values: [t?.from ?? 0, t?.to ?? 1],
  }));
}

export function convertToContinuous(
  control: Control,
  project: Project,
  modules: readonly ModuleDescriptor[],
): void {
  delete control.labels;
  control.targets = (Array.isArray(control.targets) ? control.targets : []).map((t: Json) => {
    const values: Json[] = Array.isArray(t?.values) ? t.values : [];
    const out: Json = { node: t?.node, param: t?.param };
    if (values.length > 0) {
      out.from = values[0];
      out.to = values[values.length - 1];
    }
    return out;
  });
  const first = control.targets[0];
  const node = first ? nodesOf(project).find((n) => n?.id === first.node) : undefined;
  const setting = node
    ? catalogueEntry(modules, node.type)?.params.find((s) => s.name === first.param)
    : undefined;
  if (!first || !setting || !setting.unit || (setting.choices ?? []).length > 0) {
    resetRange(control);
    return;
  }
  const sMin = setting.min ?? 0;
  const sMax = setting.max ?? 1;
  const f = typeof first.from === "number" ? first.from : sMin;
  const t = typeof first.to === "number" ? first.to : sMax;
  let [low, high] = [Math.min(f, t), Math.max(f, t)];
  if (!(high > low)) [low, high] = [sMin, sMax];
  const span = high - low;
  control.min = low;
  control.max = high;
  control.unit = setting.unit;
  control.decimals = span >= 100 ? 0 : span >= 10 ? 1 : 2;
  control.default = Math.min(high, Math.max(low, settingValue(node, setting)));
  if (isLogSetting({ ...setting, min: low, max: high })) control.taper = "log";
  else delete control.taper;
  const upward = (first.from ?? low) <= (first.to ?? high);
  control.targets[0] = {
    node: first.node,
    param: first.param,
    from: upward ? low : high,
    to: upward ? high : low,
  };
}

export function removeOption(control: Control, index: number): void {
  const labels = optionsOf(control);
  if (labels.length <= 2) return;
  labels.splice(index, 1);
  for (const target of Array.isArray(control.targets) ? control.targets : [])
    if (Array.isArray(target?.values)) target.values.splice(index, 1);
  control.default = Math.min(
    typeof control.default === "number" ? control.default : 0,
    labels.length - 1,
  );
}

export function addOption(control: Control): void {
  const labels = optionsOf(control);
  labels.push(`Option ${labels.length + 1}`);
  for (const target of Array.isArray(control.targets) ? control.targets : []) {
    if (!isObject(target)) continue;
    if (!Array.isArray(target.values)) target.values = [];
    const values = target.values as number[];
    values.push(values.length > 0 ? (values[values.length - 1] as number) : 0);
  }
}

/** The drop slot under the pointer: before row i in its upper half, after it otherwise. */
export const dropSlot = (row: number, upperHalf: boolean): number => (upperHalf ? row : row + 1);

/** Where a control at index `from` dropped at `slot` goes, or null when it stays. */
export function dropIndex(from: number, slot: number): number | null {
  if (slot === from || slot === from + 1) return null;
  return slot > from ? slot - 1 : slot;
}

export function moveControl(project: Project, from: number, to: number): void {
  const list = controlsOf(project);
  const [control] = list.splice(from, 1);
  if (control) list.splice(to, 0, control);
}

/** Every other stepped control, the ones a visibility rule may name. */
export const ruleControls = (project: Project, id: string): Control[] =>
  controlsOf(project).filter((c) => c.id !== id && isStepped(c));

/** Removes a control with the rules that name it and the modulations that move it. */
export function deleteControl(project: Project, id: string): void {
  project.parameters = controlsOf(project).filter((c) => c.id !== id);
  for (const control of controlsOf(project))
    if (control.visibleWhen?.param === id) delete control.visibleWhen;
  pruneModulations(project);
}
