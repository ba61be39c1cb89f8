// A dragged block moves on the canvas without touching the project or the
// canvas component's store until it is dropped: each step moves the block's
// element by hand and hands the lines that move (its cables and modulation
// lines, and the cables whose lane changes) their shifted ends, through a small
// store that wakes only the lines whose shift changed. The rest of the graph is
// left alone, and so are the routes of cables on lanes the drag does not touch.
// A woken line redraws its own paths by hand while its shape stays the same,
// so a step hands React nothing to draw (React would walk every line of the
// canvas to reach the few that move).
import { useEffect, useLayoutEffect, useReducer, useRef } from "react";
import type { CableData } from "./items";
import { placeCable, placeEnds, type CableGeometry } from "./cables/placing";
import { cableLanes, type PlacedCable, type Point } from "./cables/route";
import type { CanvasItems, Size } from "./sizes";

/** How far a line's two ends moved, and the cable's lane while the drag lasts. */
export interface LineShift {
  source: Point;
  target: Point;
  lane?: number;
}

export interface DragFrame {
  /** The lines the drag moves or relanes, by edge id; every other line stays as drawn. */
  lines: ReadonlyMap<string, LineShift>;
  /** The cables' routes with the blocks where they are dragged, for drop detection. */
  placed: PlacedCable[];
}

const STILL: Point = { x: 0, y: 0 };

const sameShift = (a: LineShift | undefined, b: LineShift) =>
  a !== undefined &&
  a.source.x === b.source.x &&
  a.source.y === b.source.y &&
  a.target.x === b.target.x &&
  a.target.y === b.target.y &&
  a.lane === b.lane;

/**
 * The lines of `items` that move with the blocks of `moved` at their places;
 * `previous` is the frame of the drag's last step, whose unchanged shifts are
 * kept (a line that gets the same object does not draw again).
 */
export function dragFrame(
  items: CanvasItems,
  moved: ReadonlyMap<string, Point>,
  sizes: ReadonlyMap<string, Size>,
  previous: DragFrame | null,
): DragFrame {
  const place = (id: string) => moved.get(id) ?? items.positions.get(id) ?? STILL;
  const offset = (id: string): Point => {
    const at = moved.get(id);
    const drawn = items.positions.get(id);
    return at && drawn ? { x: at.x - drawn.x, y: at.y - drawn.y } : STILL;
  };
  const width = (id: string) => sizes.get(id)?.width;
  const touches = (line: { source: string; target: string }) =>
    moved.has(line.source) || moved.has(line.target);
  // The moved cables at their new ends, and the automatic routes they leave or join: only
  // the cables on those routes can change lanes.
  const cables: CableGeometry[] = items.cables.slice();
  const changed = new Set<number>();
  const routes = new Set<string>();
  items.cables.forEach((cable, i) => {
    if (!moved.has(cable.from) && !moved.has(cable.to)) return;
    const now = placeEnds(cable, place, width);
    cables[i] = now;
    changed.add(i);
    if (cable.lane !== undefined) routes.add(cable.lane);
    if (now.lane !== undefined) routes.add(now.lane);
  });
  cables.forEach((cable, i) => {
    if (cable.lane !== undefined && routes.has(cable.lane)) changed.add(i);
  });
  const lanes = cableLanes([...changed].map((i) => cables[i] as CableGeometry));
  const placed = items.placed.slice();
  const lines = new Map<string, LineShift>();
  const keep = (id: string, shift: LineShift) => {
    const before = previous?.lines.get(id);
    lines.set(id, before && sameShift(before, shift) ? before : shift);
  };
  for (const i of [...changed].sort((a, b) => a - b)) {
    const cable = cables[i] as CableGeometry;
    const edge = items.edges[i];
    const lane = lanes.get(cable.id) ?? 0;
    placed[i] = placeCable(cable, lane);
    if (edge && (touches(edge) || (edge.data as CableData | undefined)?.lane !== lane))
      keep(edge.id, { source: offset(edge.source), target: offset(edge.target), lane });
  }
  // Modulation lines follow the cables in the canvas's list of lines.
  for (const edge of items.edges.slice(items.cables.length))
    if (touches(edge)) keep(edge.id, { source: offset(edge.source), target: offset(edge.target) });
  return { lines, placed };
}

/** The shifts of the drag going on (an empty map between drags). */
export interface DragShifts {
  lines: ReadonlyMap<string, LineShift>;
}

/** The drag's shifts, each line listening to its own. */
export interface DragShiftStore {
  getState(): DragShifts;
  /** Wakes the lines whose shift is another object than before (or gone). */
  setState(next: DragShifts): void;
  subscribe(line: string, listener: () => void): () => void;
}

export function createDragShifts(): DragShiftStore {
  let state: DragShifts = { lines: new Map() };
  const listeners = new Map<string, Set<() => void>>();
  const wake = (line: string) => {
    const waiting = listeners.get(line);
    if (waiting) for (const listener of [...waiting]) listener();
  };
  return {
    getState: () => state,
    setState(next) {
      const before = state.lines;
      state = next;
      for (const [line, shift] of next.lines) if (before.get(line) !== shift) wake(line);
      for (const line of before.keys()) if (!next.lines.has(line)) wake(line);
    },
    subscribe(line, listener) {
      let waiting = listeners.get(line);
      if (!waiting) listeners.set(line, (waiting = new Set()));
      waiting.add(listener);
      return () => {
        waiting.delete(listener);
        if (waiting.size === 0) listeners.delete(line);
      };
    },
  };
}

/** What a line draws: `shape` names what a step cannot redraw by hand (which elements there are). */
export interface LineDrawing {
  shape: string;
}

/** What a line's drawing reads from the stores that change while a block is dragged. */
export interface LineState<S extends readonly unknown[]> {
  read(): S;
  subscribe(listener: () => void): () => void;
}

const sameState = (a: readonly unknown[], b: readonly unknown[]) =>
  a.length === b.length && a.every((value, i) => value === b[i]);

/** The drag's shift of line `id`, as the state of a line that reads nothing else. */
export function shiftState(shifts: DragShiftStore, id: string): LineState<[LineShift | undefined]> {
  return {
    read: () => [shifts.getState().lines.get(id)],
    subscribe: (listener) => shifts.subscribe(id, listener),
  };
}

/**
 * A line's drawing from its `state`. A change that keeps the line's shape hands the new
 * drawing to `redraw`, which sets it on the line's elements by hand; a change of shape
 * draws the line again. After any draw the elements get the drawn values back, which React
 * leaves alone where its own did not change. `state` is one object for the line's life.
 */
export function useHandDrawn<S extends readonly unknown[], D extends LineDrawing>(
  state: LineState<S>,
  draw: (now: S) => D,
  redraw: (drawing: D) => void,
): D {
  const [, drawAgain] = useReducer((n: number) => n + 1, 0);
  const now = state.read();
  const drawing = draw(now);
  const latest = useRef({ draw, redraw, drawing });
  // The state the elements show, and whether it was set on them by hand.
  const shown = useRef(now);
  const byHand = useRef(false);
  useLayoutEffect(() => {
    latest.current = { draw, redraw, drawing };
    shown.current = now;
    if (byHand.current) {
      byHand.current = false;
      redraw(drawing);
    }
  });
  // Listening starts after the first paint, as a store's subscription does.
  useEffect(() => {
    const changed = () => {
      const next = state.read();
      if (sameState(next, shown.current)) return;
      const drawn = latest.current;
      const nextDrawing = drawn.draw(next);
      if (nextDrawing.shape !== drawn.drawing.shape) {
        drawAgain();
        return;
      }
      drawn.redraw(nextDrawing);
      shown.current = next;
      byHand.current = true;
    };
    // A change between the draw and this subscription is not missed.
    changed();
    return state.subscribe(changed);
  }, [state]);
  return drawing;
}

/** Where a line's ends are drawn: where the canvas component puts them, shifted by the drag. */
export function shiftedEnds(
  shift: LineShift | undefined,
  ends: { sourceX: number; sourceY: number; targetX: number; targetY: number },
) {
  if (!shift) return ends;
  return {
    sourceX: ends.sourceX + shift.source.x,
    sourceY: ends.sourceY + shift.source.y,
    targetX: ends.targetX + shift.target.x,
    targetY: ends.targetY + shift.target.y,
  };
}
