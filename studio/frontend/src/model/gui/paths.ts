// Layers of the plug-in interface are addressed by paths such as
// "$.gui.layers[2].children[0]", the same paths the back end's outlines use.
import { controlsOf, isObject, type Control, type Json, type Project } from "../types";

export type Gui = Record<string, Json>;
export type Layer = Record<string, Json>;

export const controlLayerKinds = new Set([
  "knob",
  "slider",
  "switch",
  "button",
  "menu",
  "segmented",
  "number",
]);

export function layerPath(indices: readonly number[]): string {
  return indices
    .map((index, depth) => (depth === 0 ? `$.gui.layers[${index}]` : `.children[${index}]`))
    .join("");
}

export function pathIndices(path: string): number[] {
  return [...path.matchAll(/(?:layers|children)\[(\d+)\]/g)].map((m) => Number(m[1]));
}

const childrenOf = (layer: Layer): Layer[] | undefined =>
  layer.type === "group" && Array.isArray(layer.children) ? layer.children : undefined;

/** The list that holds the layer at these indices, and its index in it. */
export function slotOf(gui: Gui, indices: readonly number[]): [Layer[], number] | undefined {
  if (indices.length === 0 || !Array.isArray(gui.layers)) return undefined;
  let list: Layer[] = gui.layers;
  for (let depth = 0; depth < indices.length - 1; depth++) {
    const layer = list[indices[depth] as number];
    const children = layer && childrenOf(layer);
    if (!children) return undefined;
    list = children;
  }
  const last = indices[indices.length - 1] as number;
  return last < list.length ? [list, last] : undefined;
}

export function findLayer(gui: Gui, path: string | null | undefined): Layer | undefined {
  if (!path) return undefined;
  const slot = slotOf(gui, pathIndices(path));
  return slot ? slot[0][slot[1]] : undefined;
}

export function parentPath(path: string): string | undefined {
  const indices = pathIndices(path);
  return indices.length > 1 ? layerPath(indices.slice(0, -1)) : undefined;
}

export interface FlatLayer {
  layer: Layer;
  path: string;
  depth: number;
}

export function flattenLayers(gui: Gui): FlatLayer[] {
  const out: FlatLayer[] = [];
  const walk = (list: Layer[], prefix: number[]) =>
    list.forEach((layer, index) => {
      const indices = [...prefix, index];
      out.push({ layer, path: layerPath(indices), depth: prefix.length });
      const children = childrenOf(layer);
      if (children) walk(children, indices);
    });
  if (Array.isArray(gui.layers)) walk(gui.layers, []);
  return out;
}

export function pathOfLayer(gui: Gui, layer: Layer): string | undefined {
  return flattenLayers(gui).find((entry) => entry.layer === layer)?.path;
}

export function isLockedPath(gui: Gui, path: string): boolean {
  const indices = pathIndices(path);
  for (let n = 1; n <= indices.length; n++)
    if (findLayer(gui, layerPath(indices.slice(0, n)))?.locked === true) return true;
  return false;
}

const RATIO_KINDS = new Set(["image", "lottie", "knob", "group"]);
export const keepsRatio = (layer: Layer): boolean =>
  typeof layer.keepRatio === "boolean" ? layer.keepRatio : RATIO_KINDS.has(layer.type);

const num = (value: Json, fallback: number) => (typeof value === "number" ? value : fallback);

function contentFactors(layer: Layer): [number, number] {
  const content = layer.content;
  if (!Array.isArray(content)) return [1, 1];
  const [cw, ch] = content;
  if (!(typeof cw === "number" && cw > 0 && typeof ch === "number" && ch > 0)) return [1, 1];
  return [num(layer.w, cw) / cw, num(layer.h, ch) / ch];
}

function scaleOf(layer: Layer): [number, number] {
  const scale = num(layer.scale, 1);
  const [fx, fy] = contentFactors(layer);
  return [scale * fx, scale * fy];
}

export function ancestorScale(gui: Gui, path: string): [number, number] {
  const indices = pathIndices(path);
  let sx = 1;
  let sy = 1;
  for (let n = 1; n < indices.length; n++) {
    const group = findLayer(gui, layerPath(indices.slice(0, n)));
    if (!group) break;
    const [gx, gy] = scaleOf(group);
    sx *= gx;
    sy *= gy;
  }
  return [sx, sy];
}

export interface Transform {
  x: number;
  y: number;
  sx: number;
  sy: number;
}

export function worldTransform(gui: Gui, path: string | null | undefined): Transform {
  const t = { x: 0, y: 0, sx: 1, sy: 1 };
  if (!path) return t;
  const indices = pathIndices(path);
  for (let n = 1; n <= indices.length; n++) {
    const layer = findLayer(gui, layerPath(indices.slice(0, n)));
    if (!layer) break;
    t.x += num(layer.x, 0) * t.sx;
    t.y += num(layer.y, 0) * t.sy;
    const [gx, gy] = scaleOf(layer);
    t.sx *= gx;
    t.sy *= gy;
  }
  return t;
}

export function layerParams(layer: Layer): Set<string> {
  const out = new Set<string>();
  const walk = (l: Layer) => {
    for (const key of ["param", "paramX", "paramY"])
      if (typeof l[key] === "string") out.add(l[key]);
    if (Array.isArray(l.children)) for (const child of l.children) if (isObject(child)) walk(child);
  };
  walk(layer);
  return out;
}

export function unplacedControls(project: Project): Control[] {
  const gui = project.gui;
  if (!isObject(gui) || !Array.isArray(gui.layers)) return [];
  const placed = new Set<string>();
  for (const { layer } of flattenLayers(gui)) {
    if (controlLayerKinds.has(layer.type) && typeof layer.param === "string")
      placed.add(layer.param);
    if (layer.type === "xy") {
      if (typeof layer.paramX === "string") placed.add(layer.paramX);
      if (typeof layer.paramY === "string") placed.add(layer.paramY);
    }
  }
  return controlsOf(project).filter((control) => !placed.has(control.id));
}
