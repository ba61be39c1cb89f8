// A dragged block moves on the canvas without touching the project or the
// canvas component's store until it is dropped: each step moves the block's
// element by hand and hands the lines that move (its cables and modulation
// lines, and the cables whose lane changes) their shifted ends, through a small
// store each line reads on its own. The rest of the graph is left alone.
import type { Edge } from "@xyflow/react";
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { CableData } from "./items";
import { layCables, placeEnds } from "./cables/placing";
import type { PlacedCable, Point } from "./cables/route";
import type { CanvasItems, Size } from "./useCanvasItems";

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
  const cables = items.cables.map((cable) =>
    moved.has(cable.from) || moved.has(cable.to) ? placeEnds(cable, place, width) : cable,
  );
  const { lanes, placed } = layCables(cables);
  const lines = new Map<string, LineShift>();
  const keep = (id: string, shift: LineShift) => {
    const before = previous?.lines.get(id);
    lines.set(id, before && sameShift(before, shift) ? before : shift);
  };
  items.edges.forEach((edge: Edge, i) => {
    const cable = cables[i];
    const ends = moved.has(edge.source) || moved.has(edge.target);
    if (cable === undefined) {
      if (ends) keep(edge.id, { source: offset(edge.source), target: offset(edge.target) });
      return;
    }
    const lane = lanes.get(cable.id) ?? 0;
    if (ends || (edge.data as CableData | undefined)?.lane !== lane)
      keep(edge.id, { source: offset(edge.source), target: offset(edge.target), lane });
  });
  return { lines, placed };
}

/** The shifts of the drag going on (an empty map between drags). */
export interface DragShifts {
  lines: ReadonlyMap<string, LineShift>;
}

export const createDragShifts = () =>
  createStore<DragShifts>()(() => ({ lines: new Map<string, LineShift>() }));

/** This line's shift while a drag moves it. */
export const useLineShift = (shifts: StoreApi<DragShifts>, id: string) =>
  useStore(shifts, (s) => s.lines.get(id));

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
