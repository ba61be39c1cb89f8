// What the back end reports of the loaded interface: its design size, the
// outline of every layer and the layout error, and the loader that keeps the
// preview renderer in step with the project.
import { isObject } from "../model/types";
import type { StoreApi } from "zustand/vanilla";

export interface LayerBox {
  path: string;
  /** The four corners in design units: x1, y1, ..., x4, y4. */
  quad: number[];
  visible: boolean;
}

export interface GuiInfo {
  size: [number, number];
  boxes: LayerBox[];
  error: string | null;
}

export const DEFAULT_SIZE: [number, number] = [600, 400];

export const emptyInfo = (): GuiInfo => ({ size: DEFAULT_SIZE, boxes: [], error: null });

const isSize = (value: unknown): value is [number, number] =>
  Array.isArray(value) &&
  value.length === 2 &&
  value.every((n) => typeof n === "number" && Number.isFinite(n) && n > 0);

const isBox = (b: unknown): b is LayerBox =>
  isObject(b) && typeof b.path === "string" && Array.isArray(b.quad) && b.quad.length === 8;

function sameBox(a: LayerBox, b: LayerBox): boolean {
  if (a.path !== b.path || a.visible !== b.visible) return false;
  for (let i = 0; i < 8; i++) if (a.quad[i] !== b.quad[i]) return false;
  return true;
}

/**
 * The outlines of an answer, keeping the objects of `previous` for the layers
 * whose outline did not change (and `previous` itself when none did), so that
 * what is drawn from one outline is drawn again only when it moved.
 */
function reuseBoxes(answer: unknown[], previous: LayerBox[]): LayerBox[] {
  let byPath: Map<string, LayerBox> | null = null;
  let changed = false;
  const boxes: LayerBox[] = [];
  for (const box of answer) {
    if (!isBox(box)) continue;
    const same = previous[boxes.length];
    let old = same;
    // Outlines come in drawing order: look a path up only when the order changed.
    if (old?.path !== box.path) {
      byPath ??= new Map(previous.map((b) => [b.path, b]));
      old = byPath.get(box.path);
    }
    const kept = old && sameBox(old, box) ? old : box;
    if (kept !== same) changed = true;
    boxes.push(kept);
  }
  return changed || boxes.length !== previous.length ? boxes : previous;
}

/** The answer of "gui_load" or "gui_move_layer" read loosely; `previous` fills what is missing. */
export function readInfo(answer: unknown, previous: GuiInfo): GuiInfo {
  if (!isObject(answer)) return previous;
  const boxes = Array.isArray(answer.boxes)
    ? reuseBoxes(answer.boxes, previous.boxes)
    : previous.boxes;
  const size =
    isSize(answer.size) &&
    (answer.size[0] !== previous.size[0] || answer.size[1] !== previous.size[1])
      ? answer.size
      : previous.size;
  const error = typeof answer.error === "string" ? answer.error : null;
  if (boxes === previous.boxes && size === previous.size && error === previous.error)
    return previous;
  return { size, boxes, error };
}

/** The design size the tab works with: the back end's, else the layout's, else 600 x 400. */
export function designSize(info: Pick<GuiInfo, "size"> | null, gui: unknown): [number, number] {
  if (info && isSize(info.size)) return info.size;
  if (isObject(gui) && isSize(gui.size)) return gui.size;
  return DEFAULT_SIZE;
}

/**
 * The GUI info of the Look tab, replaced by the loader and by the stage's
 * moves: what shows the outlines, the size or the error watches that part.
 */
export type GuiInfoStore = StoreApi<GuiInfo>;

/**
 * One "gui_load" at a time: a request while one is in flight marks a single
 * follow-up, made with what `latest` gives when the call returns.
 */
export class GuiLoadQueue {
  private busy = false;
  private again = false;
  private stopped = false;

  constructor(
    private readonly latest: () => { dir: string; json: string } | null,
    private readonly load: (dir: string, json: string) => Promise<unknown>,
    private readonly answered: (answer: unknown, error: string | null) => void,
  ) {}

  request(): void {
    if (this.stopped) return;
    if (this.busy) {
      this.again = true;
      return;
    }
    const what = this.latest();
    if (!what) return;
    this.busy = true;
    this.load(what.dir, what.json).then(
      (answer) => this.finish(answer, null),
      (error: unknown) => this.finish(null, String(error)),
    );
  }

  stop(): void {
    this.stopped = true;
  }

  private finish(answer: unknown, error: string | null): void {
    this.busy = false;
    if (this.stopped) return;
    this.answered(answer, error);
    if (this.again) {
      this.again = false;
      this.request();
    }
  }
}
