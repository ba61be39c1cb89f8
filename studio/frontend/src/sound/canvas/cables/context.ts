// What the canvas's cables share with the canvas: the snap setting and whether
// cables carry the moving dots (both rarely change, so a context), and the cable lit as a drop target, the hovered
// cable and the lines a drag moves, which change often: each cable reads them
// from small stores with a selector of its own, so a change draws only the
// cables it concerns (the lit cable and the moved lines by hand, see drag.ts).
import { createContext } from "react";
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { createDragShifts, type DragShiftStore, type LineShift, type LineState } from "../drag";

export interface CableMarks {
  dropTarget: string | null;
  hovered: string | null;
  /** The cables with an end under the pointer (see nearEnds.ts). */
  near: readonly string[];
}

export interface CanvasShared {
  snap: boolean;
  /** Cables carry the path of moving dots: only once the preview has played on this canvas. */
  dots: boolean;
  marks: StoreApi<CableMarks>;
  shifts: DragShiftStore;
}

export const createCableMarks = () =>
  createStore<CableMarks>()(() => ({ dropTarget: null, hovered: null, near: [] }));

export const CanvasContext = createContext<CanvasShared>({
  snap: true,
  dots: false,
  marks: createCableMarks(),
  shifts: createDragShifts(),
});

/** Whether this cable is hovered. */
export function useCableHovered(marks: StoreApi<CableMarks>, id: string) {
  return useStore(marks, (s) => s.hovered === id);
}

/** What a cable's drawing reads while a block is dragged: its shift, and whether it is lit. */
export function cableState(
  shifts: DragShiftStore,
  marks: StoreApi<CableMarks>,
  id: string,
): LineState<[LineShift | undefined, boolean]> {
  return {
    read: () => [shifts.getState().lines.get(id), marks.getState().dropTarget === id],
    subscribe(listener) {
      const stopShift = shifts.subscribe(id, listener);
      const stopMarks = marks.subscribe(listener);
      return () => {
        stopShift();
        stopMarks();
      };
    },
  };
}
