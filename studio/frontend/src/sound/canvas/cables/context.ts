// What the canvas's cables share with the canvas: the snap setting and whether
// cables carry the moving dots (both rarely change, so a context), and the
// cable lit as a drop target, the hovered cable and the lines a drag moves,
// which change often: they sit in small stores where each cable hears only of
// changes to its own marks, so a change draws only the cables it concerns (the
// lit cable and the moved lines by hand, see drag.ts).
import { createContext, useCallback, useSyncExternalStore } from "react";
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

/** Calls `listener` when whether `mark` names cable `id` changes (every cable listens to the marks). */
function subscribeMark(
  marks: StoreApi<CableMarks>,
  mark: "hovered" | "dropTarget",
  id: string,
  listener: () => void,
) {
  return marks.subscribe((now, before) => {
    if ((now[mark] === id) !== (before[mark] === id)) listener();
  });
}

/** Whether this cable is hovered. */
export function useCableHovered(marks: StoreApi<CableMarks>, id: string) {
  const subscribe = useCallback(
    (listener: () => void) => subscribeMark(marks, "hovered", id, listener),
    [marks, id],
  );
  return useSyncExternalStore(subscribe, () => marks.getState().hovered === id);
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
      const stopMarks = subscribeMark(marks, "dropTarget", id, listener);
      return () => {
        stopShift();
        stopMarks();
      };
    },
  };
}
