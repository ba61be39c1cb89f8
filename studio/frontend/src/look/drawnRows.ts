// How many rows of a long layer list are drawn. Before the tab's first frame:
// as many as fill the column that scrolls the list, and one that starts below
// its bottom. After each frame: a step more, as a transition that gives way to
// input, so that no single task draws hundreds of rows out of view. Once all
// were drawn, rows that come later are drawn at once.
import { startTransition, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { afterNextFrame } from "../frame/afterNextFrame";

/** Rows drawn before the column is measured: the first frame tops them up to fill it. */
export const FIRST_ROWS = 12;
/** Rows added after each frame until the whole list is drawn. */
export const LATER_ROWS = 40;

/**
 * The rows that fill the scrolling parent of `list` from the list's first row
 * down, and one that starts below the parent's bottom; null without a layout.
 */
export function rowsToFill(list: HTMLElement): number | null {
  const column = list.parentElement;
  const first = list.firstElementChild;
  if (!column || !first) return null;
  const box = first.getBoundingClientRect();
  const next = first.nextElementSibling?.getBoundingClientRect().top;
  const pitch = next !== undefined && next > box.top ? next - box.top : box.height;
  if (!(pitch > 0)) return null;
  return Math.floor(Math.max(0, column.getBoundingClientRect().bottom - box.top) / pitch) + 2;
}

/** How many of `total` rows to draw in `list` now. */
export function useDrawnRows(list: RefObject<HTMLElement | null>, total: number): number {
  const [drawn, setDrawn] = useState<number | "all">(() =>
    total <= FIRST_ROWS ? "all" : FIRST_ROWS,
  );
  const measured = useRef(false);
  useLayoutEffect(() => {
    if (drawn === "all") return;
    if (total <= drawn) {
      setDrawn("all");
      return;
    }
    if (!measured.current) {
      measured.current = true;
      const fill = list.current ? rowsToFill(list.current) : null;
      if (fill !== null && fill > drawn) {
        setDrawn(fill);
        return;
      }
    }
    return afterNextFrame(() =>
      startTransition(() => setDrawn((n) => (n === "all" ? n : n + LATER_ROWS))),
    );
  }, [drawn, total, list]);
  return drawn === "all" ? total : Math.min(drawn, total);
}
