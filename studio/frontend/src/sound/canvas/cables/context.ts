// What the canvas's cables share with the canvas: the snap setting and whether
// cables carry the moving dots (both rarely change, so a context), and the cable lit as a drop target, the hovered
// cable and the lines a drag moves, which change often: each cable reads them
// from small stores with a selector of its own, so a change draws only the
// cables it concerns.
import { createContext } from "react";
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { createDragShifts, type DragShiftStore } from "../drag";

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

/** Whether this cable is the drop target, and whether it is hovered. */
export function useCableMarks(marks: StoreApi<CableMarks>, id: string) {
  // One subscription per cable: both marks packed in one number.
  const both = useStore(marks, (s) => (s.dropTarget === id ? 1 : 0) | (s.hovered === id ? 2 : 0));
  return { lit: (both & 1) !== 0, hovered: (both & 2) !== 0 };
}
