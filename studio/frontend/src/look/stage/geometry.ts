// The stage's arithmetic: zoom and canvas size, hit testing and picking on
// the back end's outlines, snapping of moves and the resize of a layer by one
// of its eight handles. Plain functions on design units.
import { findLayer, isLockedPath, keepsRatio, layerPath, pathIndices } from "../../model/gui/paths";
import type { Gui, Layer } from "../../model/gui/paths";
import type { LayerBox } from "../guiInfo";

export type Zoom = "fit" | number;

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The most pixels a frame may have, whatever the zoom and the screen. */
export const PIXEL_CAP = 6_000_000;
export const STAGE_MARGIN = 64;
export const SNAP_PX = 6;
export const MOVE_START_PX = 3;
export const HANDLE_PX = 7;

export function zoomFactor(zoom: Zoom, area: [number, number], [W, H]: [number, number]): number {
  if (zoom !== "fit") return zoom;
  return Math.max(0.1, Math.min(area[0] / W, area[1] / H, 2));
}

export interface CanvasSize {
  /** Displayed size in CSS pixels. */
  width: number;
  height: number;
  density: number;
  /** The canvas's own pixels. */
  pixelsX: number;
  pixelsY: number;
}

export function canvasSize([W, H]: [number, number], M: number, dpr: number): CanvasSize {
  const width = Math.round(W * M);
  const height = Math.round(H * M);
  const density = Math.min(dpr || 1, Math.sqrt(PIXEL_CAP / Math.max(1, width * height)));
  return {
    width,
    height,
    density,
    pixelsX: Math.max(1, Math.round(width * density)),
    pixelsY: Math.max(1, Math.round(height * density)),
  };
}

/** Modifier bits of "gui_mouse": 1 Shift, 2 Alt, 4 Cmd or Ctrl. */
export function mouseModifiers(e: {
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
}): number {
  return (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey || e.ctrlKey ? 4 : 0);
}

const CURSORS = ["default", "pointer", "ns-resize", "ew-resize"];
export const cursorOf = (kind: unknown) => (typeof kind === "number" && CURSORS[kind]) || "default";

/** Inside when on the same side of all four edges; on an edge counts as inside. */
export function insideQuad(quad: readonly number[], x: number, y: number): boolean {
  let sign = 0;
  for (let i = 0; i < 4; i++) {
    const ax = quad[2 * i] as number;
    const ay = quad[2 * i + 1] as number;
    const bx = quad[(2 * i + 2) % 8] as number;
    const by = quad[(2 * i + 3) % 8] as number;
    const cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    if (cross === 0) continue;
    const s = Math.sign(cross);
    if (sign === 0) sign = s;
    else if (s !== sign) return false;
  }
  return true;
}

// The bounds of the outlines the stage keeps: an answer of the back end keeps
// the outlines that did not change, so their bounds are worked out once.
const boundsOfQuad = new WeakMap<readonly number[], Readonly<Rect>>();

/** The bounds of an outline, worked out once per outline (never to be changed). */
export function boxBounds(box: LayerBox): Readonly<Rect> {
  let bounds = boundsOfQuad.get(box.quad);
  if (!bounds) {
    bounds = boundsOf(box.quad);
    boundsOfQuad.set(box.quad, bounds);
  }
  return bounds;
}

export function boundsOf(quad: readonly number[]): Rect {
  const xs = [quad[0], quad[2], quad[4], quad[6]] as number[];
  const ys = [quad[1], quad[3], quad[5], quad[7]] as number[];
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

export function hitTest(
  boxes: readonly LayerBox[],
  gui: Gui,
  x: number,
  y: number,
): LayerBox | undefined {
  for (let i = boxes.length - 1; i >= 0; i--) {
    const box = boxes[i] as LayerBox;
    if (box.visible && insideQuad(box.quad, x, y) && !isLockedPath(gui, box.path)) return box;
  }
  return undefined;
}

const CHILDREN = ".children[";
// Without building a string: it runs for every outline of a large layout on each move.
const isInside = (path: string, outer: string) =>
  path.startsWith(outer) &&
  (path.length === outer.length || path.startsWith(CHILDREN, outer.length));

/** What a click picks: a whole top-level layer first, the layer itself by double click or once inside. */
export function pickPath(
  boxes: readonly LayerBox[],
  hit: LayerBox,
  clicks: number,
  selected: string | null,
): string {
  if (clicks >= 2) return hit.path;
  const top = layerPath(pathIndices(hit.path).slice(0, 1));
  if (selected && selected !== top && isInside(selected, top)) return hit.path;
  return boxes.some((b) => b.path === top) ? top : hit.path;
}

export interface Snapped {
  delta: number;
  guide: number | null;
}

/** Snaps the edges (moved by `delta`) to the nearest line within `reach`; ties go to the first pair. */
export function snapAxis(
  edges: readonly number[],
  lines: readonly number[],
  delta: number,
  reach: number,
): Snapped {
  let best: { distance: number; shift: number; line: number } | null = null;
  for (const edge of edges)
    for (const line of lines) {
      const shift = line - (edge + delta);
      const distance = Math.abs(shift);
      if (distance <= reach && (best === null || distance < best.distance))
        best = { distance, shift, line };
    }
  return best ? { delta: delta + best.shift, guide: best.line } : { delta, guide: null };
}

export interface MoveStart {
  path: string;
  x0: number;
  y0: number;
  bounds: Rect;
  scale: [number, number];
}

export interface MoveResult {
  x: number;
  y: number;
  guides: { x: number | null; y: number | null };
}

/** The layer's new position for a pointer travel of (dx, dy) design units. */
export interface SnapLines {
  x: number[];
  y: number[];
}

/**
 * What a layer moved at `path` snaps to: the window's edges and middle, and
 * the edges and middles of the other visible layers (which stay put while it moves).
 */
export function snapLines(
  boxes: readonly LayerBox[],
  path: string,
  size: [number, number],
): SnapLines {
  const [W, H] = size;
  const others = boxes.filter((b) => b.visible && !isInside(b.path, path)).map(boxBounds);
  return {
    x: [0, W / 2, W, ...others.flatMap((o) => [o.x, o.x + o.w / 2, o.x + o.w])],
    y: [0, H / 2, H, ...others.flatMap((o) => [o.y, o.y + o.h / 2, o.y + o.h])],
  };
}

export function moveTo(
  start: MoveStart,
  travel: [number, number],
  options: {
    shift: boolean;
    alt: boolean;
    M: number;
    size: [number, number];
    boxes: LayerBox[];
    /** The lines of `snapLines` for this move, when worked out already. */
    lines?: SnapLines;
  },
): MoveResult | null {
  let [dx, dy] = travel;
  if (Math.hypot(dx, dy) * options.M < MOVE_START_PX) return null;
  if (options.shift) {
    if (Math.abs(dx) >= Math.abs(dy)) dy = 0;
    else dx = 0;
  }
  const guides: MoveResult["guides"] = { x: null, y: null };
  if (!options.alt) {
    const lines = options.lines ?? snapLines(options.boxes, start.path, options.size);
    const b = start.bounds;
    const reach = SNAP_PX / options.M;
    const sx = snapAxis([b.x, b.x + b.w / 2, b.x + b.w], lines.x, dx, reach);
    const sy = snapAxis([b.y, b.y + b.h / 2, b.y + b.h], lines.y, dy, reach);
    dx = sx.delta;
    dy = sy.delta;
    guides.x = sx.guide;
    guides.y = sy.guide;
  }
  return {
    x: Math.round(start.x0 + dx / start.scale[0]),
    y: Math.round(start.y0 + dy / start.scale[1]),
    guides,
  };
}

export type Handle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export const HANDLES: readonly Handle[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];
export const HANDLE_CURSORS: Record<Handle, string> = {
  nw: "nwse-resize",
  se: "nwse-resize",
  ne: "nesw-resize",
  sw: "nesw-resize",
  n: "ns-resize",
  s: "ns-resize",
  e: "ew-resize",
  w: "ew-resize",
};

/** Where a handle sits on the bounds. */
export function handlePoint(handle: Handle, b: Rect): [number, number] {
  const x = handle.includes("w") ? b.x : handle.includes("e") ? b.x + b.w : b.x + b.w / 2;
  const y = handle.includes("n") ? b.y : handle.includes("s") ? b.y + b.h : b.y + b.h / 2;
  return [x, y];
}

/** Handles show for a selected layer that is not locked, not rotated and not scaled. */
export function showsHandles(gui: Gui, path: string | null): boolean {
  const layer = path ? findLayer(gui, path) : undefined;
  if (!layer || !path || isLockedPath(gui, path)) return false;
  const rotation = typeof layer.rotation === "number" ? layer.rotation : 0;
  const scale = typeof layer.scale === "number" ? layer.scale : 1;
  return rotation === 0 && scale === 1;
}

export interface ResizeStart {
  path: string;
  handle: Handle;
  x: number;
  y: number;
  w: number;
  h: number;
  keep: boolean;
  group: boolean;
  content: [number, number] | null;
  children: { x: number; y: number }[];
  childScale: number;
  aspect: number | null;
  scale: [number, number];
}

const num = (v: unknown, fallback: number) => (typeof v === "number" ? v : fallback);

export function resizeStart(
  gui: Gui,
  path: string,
  handle: Handle,
  bounds: Rect,
  scale: [number, number],
): ResizeStart | null {
  const layer = findLayer(gui, path);
  if (!layer) return null;
  const group = layer.type === "group";
  const content =
    Array.isArray(layer.content) && layer.content.length === 2
      ? ([layer.content[0], layer.content[1]] as [number, number])
      : null;
  return {
    path,
    handle,
    x: num(layer.x, 0),
    y: num(layer.y, 0),
    w: num(layer.w, bounds.w / scale[0]),
    h: num(layer.h, bounds.h / scale[1]),
    keep: keepsRatio(layer),
    group,
    content,
    children:
      group && Array.isArray(layer.children)
        ? layer.children.map((c: Layer) => ({ x: num(c?.x, 0), y: num(c?.y, 0) }))
        : [],
    childScale: num(layer.scale, 1),
    aspect: layer.type === "image" && layer.fit !== "stretch" ? num(layer.aspect, 1) : null,
    scale,
  };
}

export interface ResizeResult {
  x: number;
  y: number;
  w: number;
  h: number;
  /** undefined: unchanged; null: removed. */
  aspect?: number | null;
  content?: [number, number] | null;
  children?: { x: number; y: number }[];
}

/** The layer's new frame for a pointer travel of (du, dv) window units. */
export function resizeTo(
  s: ResizeStart,
  travel: [number, number],
  mods: { shift: boolean; alt: boolean },
): ResizeResult {
  const du = travel[0] / s.scale[0];
  const dv = travel[1] / s.scale[1];
  const { handle, w, h } = s;
  let w2 = handle.includes("e") ? w + du : handle.includes("w") ? w - du : w;
  let h2 = handle.includes("s") ? h + dv : handle.includes("n") ? h - dv : h;
  const frameOnly = s.group && mods.alt;
  if (s.keep && !mods.shift && !frameOnly && w > 0 && h > 0) {
    if (handle.length === 2) {
      const fw = w2 / w;
      const fh = h2 / h;
      const f = Math.abs(fw - 1) >= Math.abs(fh - 1) ? fw : fh;
      w2 = w * f;
      h2 = h * f;
    } else if (handle === "e" || handle === "w") h2 = (w2 * h) / w;
    else w2 = (h2 * w) / h;
  }
  w2 = Math.max(2, Math.round(w2));
  h2 = Math.max(2, Math.round(h2));
  const x2 = handle.includes("w") ? s.x + w - w2 : handle.includes("e") ? s.x : s.x + (w - w2) / 2;
  const y2 = handle.includes("n") ? s.y + h - h2 : handle.includes("s") ? s.y : s.y + (h - h2) / 2;
  const out: ResizeResult = { x: Math.round(x2), y: Math.round(y2), w: w2, h: h2 };
  if (s.aspect !== null) {
    if (mods.shift && w > 0 && h > 0) {
      const a = (s.aspect * (w2 / w)) / (h2 / h);
      out.aspect = Math.abs(a - 1) < 0.005 ? null : Math.round(a * 1000) / 1000;
    }
  }
  if (s.group) {
    const [cw, ch] = s.content ?? [w, h];
    const r = w / cw;
    const i = h / ch;
    if (frameOnly) {
      out.content =
        s.content !== null || Math.abs(r - 1) > 1e-6 || Math.abs(i - 1) > 1e-6
          ? [w2 / r, h2 / i]
          : null;
      out.children = s.children.map((c) => ({
        x: Math.round(c.x - (x2 - s.x) / (r * s.childScale)),
        y: Math.round(c.y - (y2 - s.y) / (i * s.childScale)),
      }));
    } else {
      out.content = s.content ?? [w, h];
      out.children = s.children.map((c) => ({ ...c }));
    }
  }
  return out;
}

/** Stores a resize result on the layer (inside an edit). */
export function applyResize(layer: Layer, r: ResizeResult): void {
  if (r.content === null) delete layer.content;
  else if (r.content !== undefined) layer.content = r.content;
  if (r.children && Array.isArray(layer.children))
    r.children.forEach((c, index) => {
      const child = layer.children[index];
      if (child && typeof child === "object") {
        child.x = c.x;
        child.y = c.y;
      }
    });
  layer.x = r.x;
  layer.y = r.y;
  layer.w = r.w;
  layer.h = r.h;
  if (r.aspect === null) delete layer.aspect;
  else if (r.aspect !== undefined) layer.aspect = r.aspect;
}

export interface Measure {
  from: [number, number];
  to: [number, number];
  length: number;
  /** To the enclosing group or the window edge rather than to another layer. */
  toFrame: boolean;
}

/**
 * The gaps from each side of the selected box to the nearest other box on
 * that side, else to the enclosing group or the window edge.
 */
export function measurements(
  selected: LayerBox,
  boxes: readonly LayerBox[],
  size: [number, number],
): Measure[] {
  const b = boxBounds(selected);
  const cut = selected.path.lastIndexOf(".children[");
  const parent = cut > 0 ? selected.path.slice(0, cut) : null;
  const enclosing = parent ? boxes.find((o) => o.path === parent) : undefined;
  const frame = enclosing ? boxBounds(enclosing) : { x: 0, y: 0, w: size[0], h: size[1] };
  // The smallest gap on each side, in one walk over the outlines.
  let [left, right, top, bottom] = [Infinity, Infinity, Infinity, Infinity];
  for (const other of boxes) {
    if (
      !other.visible ||
      isInside(other.path, selected.path) ||
      isInside(selected.path, other.path)
    )
      continue;
    const o = boxBounds(other);
    if (o.x <= b.x && o.y <= b.y && o.x + o.w >= b.x + b.w && o.y + o.h >= b.y + b.h) continue;
    if (Math.min(o.y + o.h, b.y + b.h) - Math.max(o.y, b.y) > 0.5) {
      if (o.x + o.w <= b.x + 0.5) left = Math.min(left, b.x - (o.x + o.w));
      if (o.x >= b.x + b.w - 0.5) right = Math.min(right, o.x - (b.x + b.w));
    }
    if (Math.min(o.x + o.w, b.x + b.w) - Math.max(o.x, b.x) > 0.5) {
      if (o.y + o.h <= b.y + 0.5) top = Math.min(top, b.y - (o.y + o.h));
      if (o.y >= b.y + b.h - 0.5) bottom = Math.min(bottom, o.y - (b.y + b.h));
    }
  }
  const out: Measure[] = [];
  const cy = b.y + b.h / 2;
  const cx = b.x + b.w / 2;
  const nearest = (gap: number, fallback: number): [number, boolean] =>
    gap === Infinity ? [fallback, true] : [gap, false];
  const [leftGap, leftFrame] = nearest(left, b.x - frame.x);
  const [rightGap, rightFrame] = nearest(right, frame.x + frame.w - (b.x + b.w));
  const [topGap, topFrame] = nearest(top, b.y - frame.y);
  const [bottomGap, bottomFrame] = nearest(bottom, frame.y + frame.h - (b.y + b.h));
  const add = (from: [number, number], to: [number, number], length: number, toFrame: boolean) => {
    if (length > 0) out.push({ from, to, length, toFrame });
  };
  add([b.x - leftGap, cy], [b.x, cy], leftGap, leftFrame);
  add([b.x + b.w, cy], [b.x + b.w + rightGap, cy], rightGap, rightFrame);
  add([cx, b.y - topGap], [cx, b.y], topGap, topFrame);
  add([cx, b.y + b.h], [cx, b.y + b.h + bottomGap], bottomGap, bottomFrame);
  return out;
}
