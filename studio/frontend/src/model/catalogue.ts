// Lookups in the block catalogue and the settings of one block.
import {
  controlsOf,
  isObject,
  nodesOf,
  type Control,
  type Json,
  type ModuleDescriptor,
  type Project,
  type SettingDescriptor,
} from "./types";

export const catalogueEntry = (
  catalogue: readonly ModuleDescriptor[],
  type: string,
): ModuleDescriptor | undefined => catalogue.find((entry) => entry.type === type);

export const isEndpointType = (type: string) => type === "input" || type === "output";
export const isSidechainType = (type: string) => type === "sidechain";
/** The input port that listens to another signal (a compressor's key), not part of the sound path. */
export const SIDECHAIN_PORT = "sc";
export const isModulatorType = (catalogue: readonly ModuleDescriptor[], type: string) =>
  catalogueEntry(catalogue, type)?.modulator === true;
export const isInstrumentType = (catalogue: readonly ModuleDescriptor[], type: string) =>
  catalogueEntry(catalogue, type)?.instrument === true;

export function isInstrumentProject(
  project: Project,
  catalogue: readonly ModuleDescriptor[],
): boolean {
  if (project.editor?.kind === "instrument") return true;
  return nodesOf(project).some((node) => isInstrumentType(catalogue, node?.type));
}

/** A block's setting as a number: a choice by its index, a flag as 0 or 1. */
export function settingValue(node: Json, setting: SettingDescriptor): number {
  const value = isObject(node?.params) ? node.params[setting.name] : undefined;
  if (value === undefined || value === null) return setting.default;
  if (typeof value === "boolean") return value ? 1 : 0;
  if (typeof value === "string") {
    const index = (setting.choices ?? []).indexOf(value);
    return index < 0 ? setting.default : index;
  }
  return typeof value === "number" ? value : setting.default;
}

export type SplitTarget = { control: string } | { node: string; param: string };

/** A modulation target: a control id, or a block id, a dot and a setting name. */
export function splitTarget(target: string): SplitTarget {
  const dot = target.indexOf(".");
  if (dot < 0) return { control: target };
  return { node: target.slice(0, dot), param: target.slice(dot + 1) };
}

export function controlForSetting(
  project: Project,
  node: string,
  param: string,
): Control | undefined {
  return controlsOf(project).find(
    (control) =>
      Array.isArray(control.targets) &&
      control.targets.some((t: Json) => t?.node === node && t?.param === param),
  );
}
