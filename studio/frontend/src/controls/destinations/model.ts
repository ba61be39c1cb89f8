// What a control moves: the settings it may take, the targets it makes, and
// what each setting gets at the control's value.
import {
  catalogueEntry,
  controlForSetting,
  isEndpointType,
  settingValue,
} from "../../model/catalogue";
import {
  nodesOf,
  type Control,
  type Json,
  type ModuleDescriptor,
  type Project,
  type SettingDescriptor,
} from "../../model/types";
import { isLogSetting, settingLabel } from "../../sound/catalogue";
import { hasTempoSettings } from "../../sound/inspector/tempo";
import { controlRange, isStepped, optionsOf } from "../model";

export interface Candidate {
  node: Json;
  setting: SettingDescriptor;
}

const choicesOf = (setting: SettingDescriptor): string[] => setting.choices ?? [];
const sMin = (setting: SettingDescriptor) => setting.min ?? 0;
const sMax = (setting: SettingDescriptor) => setting.max ?? 1;

/** The settings a control may move: not fixed at load, and moved by no other control. */
export function candidates(
  project: Project,
  modules: readonly ModuleDescriptor[],
  control: Control,
): Candidate[] {
  const out: Candidate[] = [];
  for (const node of nodesOf(project)) {
    if (isEndpointType(node?.type)) continue;
    for (const setting of catalogueEntry(modules, node?.type)?.params ?? []) {
      if (setting.structural) continue;
      const owner = controlForSetting(project, node.id, setting.name);
      if (owner && owner.id !== control.id) continue;
      out.push({ node, setting });
    }
  }
  return out;
}

export const targets = (control: Control): Json[] =>
  Array.isArray(control.targets) ? control.targets : [];

/** The candidates this control does not move yet. */
export const freeCandidates = (all: Candidate[], control: Control): Candidate[] =>
  all.filter(
    (c) => !targets(control).some((t) => t?.node === c.node.id && t?.param === c.setting.name),
  );

export function newTarget(node: Json, setting: SettingDescriptor, control: Control): Json {
  if (isStepped(control)) {
    const n = optionsOf(control).length;
    const choices = choicesOf(setting).length;
    const values = Array.from({ length: n }, (_, i) =>
      choices > 0
        ? Math.min(i, choices - 1)
        : sMin(setting) + ((sMax(setting) - sMin(setting)) * i) / Math.max(1, n - 1),
    );
    return { node: node.id, param: setting.name, values };
  }
  return { node: node.id, param: setting.name, from: sMin(setting), to: sMax(setting) };
}

/** The first target gives a fresh control its name and the setting's range. */
export function adoptSetting(control: Control, node: Json, setting: SettingDescriptor): void {
  if (control.name === "New control") control.name = settingLabel(node.type, setting.name);
  const fresh =
    !isStepped(control) && control.min === 0 && control.max === 100 && control.unit === "%";
  if (!fresh || !setting.unit || choicesOf(setting).length > 0) return;
  const [min, max] = [sMin(setting), sMax(setting)];
  control.min = min;
  control.max = max;
  control.unit = setting.unit;
  control.decimals = max - min >= 100 ? 0 : 1;
  control.default = Math.min(max, Math.max(min, settingValue(node, setting)));
  if (isLogSetting(setting)) control.taper = "log";
  else delete control.taper;
}

/** The value the setting gets at the control's value. */
export function targetValue(
  control: Control,
  target: Json,
  setting: SettingDescriptor,
  value: number,
): number {
  const [low, high] = controlRange(control);
  if (Array.isArray(target.values)) {
    const values = target.values as number[];
    const i = Math.min(values.length - 1, Math.max(0, Math.round(value - low)));
    return values[i] ?? 0;
  }
  let t = high > low ? Math.min(1, Math.max(0, (value - low) / (high - low))) : 0;
  if (typeof target.skew === "number" && target.skew !== 1) t = Math.pow(t, target.skew);
  const a = typeof target.from === "number" ? target.from : sMin(setting);
  const b = typeof target.to === "number" ? target.to : sMax(setting);
  const result =
    target.scale === "log" && a > 0 && b > 0 ? a * Math.pow(b / a, t) : a + (b - a) * t;
  return choicesOf(setting).length > 0 ? Math.round(result) : result;
}

export function roundNice(value: number): number {
  const m = Math.abs(value);
  const places = m >= 100 ? 0 : m >= 10 ? 1 : m >= 1 ? 2 : 3;
  const f = Math.pow(10, places);
  return Math.round(value * f) / f;
}

export type Curve = "linear" | "log" | "slow";

export function targetCurve(target: Json): Curve {
  if (target?.scale === "log") return "log";
  return (target?.skew ?? 1) === 1 ? "linear" : "slow";
}

export function setCurve(target: Json, curve: Curve): void {
  delete target.scale;
  delete target.skew;
  if (curve === "log") target.scale = "log";
  if (curve === "slow") target.skew = 2;
}

/** Where a setting value sits on the span bar, in percent. */
export function scalePosition(setting: SettingDescriptor, value: number): number {
  const choices = choicesOf(setting).length;
  const [min, max] = [sMin(setting), sMax(setting)];
  let p: number;
  if (choices > 1) p = value / (choices - 1);
  else if (max <= min) p = 0;
  else if (choices === 0 && isLogSetting(setting))
    p = Math.log(Math.max(value, min) / min) / Math.log(max / min);
  else p = (value - min) / (max - min);
  return Math.min(100, Math.max(0, p * 100));
}

/** The setting value at a fraction of the span bar. */
export function scaleValue(setting: SettingDescriptor, fraction: number): number {
  const f = Math.min(1, Math.max(0, fraction));
  const choices = choicesOf(setting).length;
  if (choices > 0) return Math.round(f * Math.max(0, choices - 1));
  const [min, max] = [sMin(setting), sMax(setting)];
  if (isLogSetting(setting)) return roundNice(min * Math.pow(max / min, f));
  return roundNice(min + (max - min) * f);
}

export type LabelSide = "left" | "right" | "centre";

/** Which way the texts under the two handles extend, so that they stay readable. */
export function labelSides(from: number, to: number): [LabelSide, LabelSide] {
  if (Math.abs(from - to) < 22) return from <= to ? ["left", "right"] : ["right", "left"];
  const side = (p: number): LabelSide => (p < 12 ? "right" : p > 88 ? "left" : "centre");
  return [side(from), side(to)];
}

/** The block of the first target that moves a time, sync or note value of a tempo-synced block. */
export function tempoSyncBlock(
  project: Project,
  modules: readonly ModuleDescriptor[],
  control: Control,
): string | null {
  for (const target of targets(control)) {
    if (!["time", "sync", "division"].includes(target?.param)) continue;
    const node = nodesOf(project).find((n) => n?.id === target.node);
    if (node && hasTempoSettings(catalogueEntry(modules, node.type))) return node.id;
  }
  return null;
}
