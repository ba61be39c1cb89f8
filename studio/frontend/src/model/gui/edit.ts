// Tree edits of the interface layout; they change the gui object in place and
// answer the new path of the layer they moved.
import { deepCopy, isObject, type Json } from "../types";
import {
  findLayer,
  layerParams,
  layerPath,
  parentPath,
  pathIndices,
  pathOfLayer,
  slotOf,
  worldTransform,
  type Gui,
  type Layer,
} from "./paths";

export function addLayer(gui: Gui, layer: Layer, groupPath?: string | null): string {
  const group = groupPath ? findLayer(gui, groupPath) : undefined;
  if (group && group.type === "group") {
    if (!Array.isArray(group.children)) group.children = [];
    group.children.push(layer);
    return layerPath([...pathIndices(groupPath as string), group.children.length - 1]);
  }
  if (!Array.isArray(gui.layers)) gui.layers = [];
  gui.layers.push(layer);
  return layerPath([gui.layers.length - 1]);
}

export function removeLayer(gui: Gui, path: string): void {
  const slot = slotOf(gui, pathIndices(path));
  if (slot) slot[0].splice(slot[1], 1);
}

export type Reorder = "up" | "down" | "front" | "back";

export function reorderLayer(gui: Gui, path: string, how: Reorder): string {
  const indices = pathIndices(path);
  const slot = slotOf(gui, indices);
  if (!slot) return path;
  const [list, from] = slot;
  const wanted = { up: from + 1, down: from - 1, front: list.length - 1, back: 0 }[how];
  const to = Math.min(list.length - 1, Math.max(0, wanted));
  const [layer] = list.splice(from, 1);
  list.splice(to, 0, layer as Layer);
  return layerPath([...indices.slice(0, -1), to]);
}

export function duplicateLayer(gui: Gui, path: string): string | undefined {
  const indices = pathIndices(path);
  const slot = slotOf(gui, indices);
  if (!slot) return undefined;
  const [list, index] = slot;
  const copy: Layer = deepCopy(list[index] as Layer);
  copy.x = (typeof copy.x === "number" ? copy.x : 0) + 12;
  copy.y = (typeof copy.y === "number" ? copy.y : 0) + 12;
  if (typeof copy.name === "string") copy.name = `${copy.name} 2`;
  list.splice(index + 1, 0, copy);
  return layerPath([...indices.slice(0, -1), index + 1]);
}

/** Moves a layer into a group or just above another layer, keeping its place on screen. */
export function moveLayerTo(gui: Gui, from: string, to: string, into: boolean): string | undefined {
  const fromIndices = pathIndices(from);
  const toIndices = pathIndices(to);
  const inside =
    toIndices.length >= fromIndices.length && fromIndices.every((v, i) => toIndices[i] === v);
  if (inside) return undefined;
  const layer = findLayer(gui, from);
  const target = findLayer(gui, to);
  if (!layer || !target) return undefined;
  if (into && target.type !== "group") return undefined;
  const o = worldTransform(gui, parentPath(from));
  const s = worldTransform(gui, into ? to : parentPath(to));
  removeLayer(gui, from);
  const x = typeof layer.x === "number" ? layer.x : 0;
  const y = typeof layer.y === "number" ? layer.y : 0;
  layer.x = Math.round((o.x + x * o.sx - s.x) / s.sx);
  layer.y = Math.round((o.y + y * o.sy - s.y) / s.sy);
  if (typeof layer.w === "number" && o.sx !== s.sx) layer.w = Math.round((layer.w * o.sx) / s.sx);
  if (typeof layer.h === "number" && o.sy !== s.sy) layer.h = Math.round((layer.h * o.sy) / s.sy);
  if (into) {
    if (!Array.isArray(target.children)) target.children = [];
    target.children.push(layer);
  } else {
    const targetPath = pathOfLayer(gui, target) as string;
    const [list, index] = slotOf(gui, pathIndices(targetPath)) as [Layer[], number];
    list.splice(index + 1, 0, layer);
  }
  return pathOfLayer(gui, layer);
}

export interface VisibleRule {
  param: string;
  equals?: number;
}

/** Gives the layers that show only this control the control's visibility rule. */
export function syncVisibleBinding(gui: Gui, id: string, rule: VisibleRule | null): void {
  const walk = (list: Json[]) => {
    for (const layer of list) {
      if (!isObject(layer)) continue;
      const params = layerParams(layer);
      if (!params.has(id)) continue;
      if (params.size > 1) {
        if (Array.isArray(layer.children)) walk(layer.children);
        continue;
      }
      if (rule) {
        if (!isObject(layer.bind)) layer.bind = {};
        layer.bind.visible = { param: rule.param, equals: rule.equals ?? 1 };
      } else if (isObject(layer.bind) && isObject(layer.bind.visible)) {
        if (Object.hasOwn(layer.bind.visible, "equals")) delete layer.bind.visible;
        if (Object.keys(layer.bind).length === 0) delete layer.bind;
      }
    }
  };
  if (Array.isArray(gui.layers)) walk(gui.layers);
}
