// Tempo sync on the plug-in: a block with a time, a sync switch and a note
// value gets three controls, the time knob and the note value taking turns
// in the same place as the Sync button switches.
import { controlForSetting, settingValue } from "../../model/catalogue";
import { uniqueId } from "../../model/ids";
import { syncVisibleBinding } from "../../model/gui/edit";
import { layerParams, type Layer } from "../../model/gui/paths";
import {
  controlsOf,
  deepCopy,
  isObject,
  nodesOf,
  type Control,
  type Json,
  type ModuleDescriptor,
  type Project,
  type SettingDescriptor,
} from "../../model/types";

export interface TempoNames {
  time: string;
  sync: string;
  note: string;
  off: string;
  on: string;
}

const setting = (descriptor: ModuleDescriptor | undefined, name: string) =>
  descriptor?.params.find((p) => p.name === name);

export const hasTempoSettings = (descriptor: ModuleDescriptor | undefined): boolean =>
  ["time", "sync", "division"].every((name) => setting(descriptor, name) !== undefined);

/** The block's time, sync and note-value controls, when all three exist. */
export function tempoControls(project: Project, block: string) {
  const time = controlForSetting(project, block, "time");
  const sync = controlForSetting(project, block, "sync");
  const division = controlForSetting(project, block, "division");
  return time && sync && division ? { time, sync, division } : undefined;
}

/** The Sync control already switches the time knob and the note value on the plug-in. */
export function tempoSyncOnPlugin(project: Project, block: string): boolean {
  const found = tempoControls(project, block);
  if (!found) return false;
  const { time, sync, division } = found;
  return time.visibleWhen?.param === sync.id && division.visibleWhen?.param === sync.id;
}

const referencesOnly = (layer: Layer, id: string) => {
  const params = layerParams(layer);
  return params.has(id) && params.size === 1;
};

/** The layers that show `id` alone, searched from the top, with the list each lies in. */
function layersShowingAlone(list: Json[], id: string, found: [Json[], Layer][] = []) {
  for (const layer of list) {
    if (!isObject(layer) || !layerParams(layer).has(id)) continue;
    if (referencesOnly(layer, id)) found.push([list, layer]);
    else if (Array.isArray(layer.children)) layersShowingAlone(layer.children, id, found);
  }
  return found;
}

function renameReferences(layer: Layer, from: string, to: string): void {
  for (const key of ["param", "paramX", "paramY"]) if (layer[key] === from) layer[key] = to;
  if (Array.isArray(layer.children))
    for (const child of layer.children) if (isObject(child)) renameReferences(child, from, to);
}

function shownIds(project: Project): Set<string> {
  const shown = new Set<string>();
  const layers = project.gui?.layers;
  if (Array.isArray(layers))
    for (const layer of layers)
      if (isObject(layer)) for (const id of layerParams(layer)) shown.add(id);
  return shown;
}

function moveAfter(list: Control[], moving: Control, anchor: Control): void {
  list.splice(list.indexOf(moving), 1);
  list.splice(list.indexOf(anchor) + 1, 0, moving);
}

/**
 * Adds (or completes) the time, sync and note-value controls of a block and
 * places the note value where the time knob is drawn. Answers the ids, in the
 * order time, note value, sync, of the controls no layer shows yet.
 */
export function addTempoSync(
  project: Project,
  block: string,
  descriptor: ModuleDescriptor,
  names: TempoNames,
): string[] {
  const node = nodesOf(project).find((n) => n?.id === block);
  const timeSetting = setting(descriptor, "time") as SettingDescriptor;
  const syncSetting = setting(descriptor, "sync") as SettingDescriptor;
  const divisionSetting = setting(descriptor, "division") as SettingDescriptor;
  if (!Array.isArray(project.parameters)) project.parameters = [];
  const controls: Control[] = project.parameters;
  const newId = (base: string) =>
    uniqueId(
      controls.map((c) => c.id),
      base,
    );

  let time = controlForSetting(project, block, "time");
  if (!time) {
    const min = timeSetting.min ?? 0;
    const max = timeSetting.max ?? 1;
    time = {
      id: newId("time"),
      name: names.time,
      min,
      max,
      unit: timeSetting.unit ?? "",
      decimals: 0,
      taper: "log",
      default: Math.min(max, Math.max(min, settingValue(node, timeSetting))),
      targets: [{ node: block, param: "time", from: min, to: max }],
    };
    controls.push(time);
  }
  let sync = controlForSetting(project, block, "sync");
  const syncIsNew = !sync;
  if (!sync) {
    sync = {
      id: newId("sync"),
      name: names.sync,
      labels: [names.off, names.on],
      widget: "button",
      default: Math.round(settingValue(node, syncSetting)),
      targets: [{ node: block, param: "sync", values: [0, 1] }],
    };
    controls.push(sync);
  }
  let division = controlForSetting(project, block, "division");
  if (!division) {
    const choices = divisionSetting.choices ?? [];
    division = {
      id: newId("notevalue"),
      name: names.note,
      labels: [...choices],
      widget: "rotary",
      default: Math.round(settingValue(node, divisionSetting)),
      targets: [{ node: block, param: "division", values: choices.map((_, i) => i) }],
    };
    controls.push(division);
  }

  const syncTarget = (sync.targets ?? []).find(
    (t: Json) => t?.node === block && t?.param === "sync",
  );
  const values: number[] = Array.isArray(syncTarget?.values) ? syncTarget.values : [0, 1];
  const off = Math.max(0, values.indexOf(0));
  const on = Math.max(0, values.indexOf(1));
  time.visibleWhen = { param: sync.id, equals: off };
  division.visibleWhen = { param: sync.id, equals: on };

  moveAfter(controls, division, time);
  if (syncIsNew) moveAfter(controls, sync, division);

  const gui = project.gui;
  if (!isObject(gui) || !Array.isArray(gui.layers)) return [];
  if (!shownIds(project).has(division.id)) {
    for (const [list, layer] of layersShowingAlone(gui.layers, time.id)) {
      const copy: Layer = deepCopy(layer);
      renameReferences(copy, time.id, division.id);
      if (copy.type === "group") copy.name = division.name;
      list.splice(list.indexOf(layer) + 1, 0, copy);
    }
  }
  syncVisibleBinding(gui, time.id, time.visibleWhen);
  syncVisibleBinding(gui, division.id, division.visibleWhen);
  const shown = shownIds(project);
  return [time.id, division.id, sync.id].filter((id) => !shown.has(id));
}

/** Where the k-th new cell goes: beside the time knob's top layer, else in the middle. */
export function tempoCellPosition(layout: Json, timeId: string, k: number): [number, number] {
  const layers: Json[] = Array.isArray(layout?.layers) ? layout.layers : [];
  const top = layers.find((layer) => isObject(layer) && layerParams(layer).has(timeId));
  if (top) {
    const x = Number(top.x) || 0;
    const w = typeof top.w === "number" ? top.w : 104;
    return [x + w + 8 + 112 * k, Number(top.y) || 0];
  }
  const size = Array.isArray(layout?.size) ? layout.size : [600, 400];
  const [W, H] = [Number(size[0]) || 600, Number(size[1]) || 400];
  return [(W - 104) / 2 + 112 * k, (H - 124) / 2];
}

/** The project's controls by id, for readers of the lists above. */
export const controlById = (project: Project, id: string) =>
  controlsOf(project).find((c) => c.id === id);
