// The repair the store runs after every edit: layers and bindings that refer
// to controls, blocks or meters that no longer exist are removed.
import { controlsOf, isObject, nodesOf, type Json, type Project } from "../types";
import { controlLayerKinds, type Layer } from "./paths";

const FIXED_METERS = new Set(["in.peak", "in.peakL", "in.peakR", "out.peak", "out.peakL"]);
FIXED_METERS.add("out.peakR");

export function pruneGuiReferences(project: Project): boolean {
  const gui = project.gui;
  if (!isObject(gui) || !Array.isArray(gui.layers)) return false;
  const controls = new Set(controlsOf(project).map((control) => control.id));
  const blocks = new Set(nodesOf(project).map((node) => node?.id));
  const isControl = (id: Json) => typeof id === "string" && controls.has(id);
  const isMeter = (name: Json) =>
    name === undefined ||
    name === null ||
    name === "" ||
    (typeof name === "string" && (FIXED_METERS.has(name) || blocks.has(name.split(".")[0])));
  let changed = false;

  const checkBindings = (layer: Layer) => {
    if (!isObject(layer.bind)) return;
    for (const [key, entry] of Object.entries(layer.bind)) {
      if (!isObject(entry)) continue;
      const badParam = Object.hasOwn(entry, "param") && !isControl(entry.param);
      const badMeter = Object.hasOwn(entry, "meter") && !isMeter(entry.meter);
      if (badParam || badMeter) {
        delete layer.bind[key];
        changed = true;
      }
    }
    if (Object.keys(layer.bind).length === 0) {
      delete layer.bind;
      changed = true;
    }
  };

  // Checks a layer that stays, and the layers it carries.
  const keep = (layer: Layer) => {
    checkBindings(layer);
    if (Array.isArray(layer.children)) walk(layer.children);
    const parts: Json[] = [];
    if (isObject(layer.thumb)) parts.push(layer.thumb);
    if (Array.isArray(layer.states)) parts.push(...layer.states);
    if (isObject(layer.mask)) parts.push(layer.mask);
    for (const part of parts) if (isObject(part)) keep(part);
  };

  const removed = (layer: Layer): boolean => {
    if (layer.type === "xy") {
      for (const key of ["paramX", "paramY"])
        if (Object.hasOwn(layer, key) && !isControl(layer[key])) {
          delete layer[key];
          changed = true;
        }
      return !Object.hasOwn(layer, "paramX") && !Object.hasOwn(layer, "paramY");
    }
    if (controlLayerKinds.has(layer.type) || layer.type === "label") return !isControl(layer.param);
    if (layer.type === "meter") return !isMeter(layer.source);
    return false;
  };

  function walk(list: Json[]) {
    for (let index = list.length - 1; index >= 0; index--) {
      const layer = list[index];
      if (!isObject(layer)) continue;
      if (removed(layer)) {
        list.splice(index, 1);
        changed = true;
        continue;
      }
      const hadChildren = Array.isArray(layer.children) && layer.children.length > 0;
      keep(layer);
      if (layer.type === "group" && hadChildren && layer.children.length === 0) {
        list.splice(index, 1);
        changed = true;
      }
    }
  }

  walk(gui.layers);
  return changed;
}
