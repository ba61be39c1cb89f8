// Which rows of a long layer list are drawn: those in view of the column that
// scrolls the list, a few more on each side, and any row the list must keep
// (the selected one, the one with the focus, the one being dragged). The rows
// left out are stood for by gaps of their height, so that the column scrolls
// as if all were there and every drawn row sits at its own place.
import { useLayoutEffect, useState, type RefObject } from "react";

/** The rows' pitch in CSS pixels until a drawn row was measured. */
export const ROW_PITCH = 28;
/** Rows drawn before the column is measured: its first layout tops them up at once. */
export const FIRST_ROWS = 12;
/** Lists of up to this many rows are drawn whole, and the Tab key goes through them all. */
export const WHOLE_LIST = 100;
/** Rows drawn beyond each edge of the view. */
export const OVERSCAN = 8;

export interface RowView {
  /** The first row in view (less the overscan), and one past the last. */
  first: number;
  last: number;
  pitch: number;
}

/** The rows of `list` in view of its scrolling parent, with the overscan; null without a layout. */
export function rowsInView(list: HTMLElement, total: number, pitchNow: number): RowView | null {
  const column = list.parentElement;
  if (!column) return null;
  const view = column.getBoundingClientRect();
  if (!(view.height > 0)) return null;
  const row = list.querySelector<HTMLElement>('[role="option"]')?.getBoundingClientRect();
  const pitch = row && row.height > 0 ? row.height : pitchNow;
  const top = list.getBoundingClientRect().top;
  const clamp = (n: number) => Math.max(0, Math.min(total, n));
  const first = clamp(Math.floor((view.top - top) / pitch) - OVERSCAN);
  // A list that starts below the column's bottom has its first rows ready.
  const last = clamp(Math.max(first + OVERSCAN, Math.ceil((view.bottom - top) / pitch) + OVERSCAN));
  return { first, last, pitch };
}

/** The rows of `list` in view, followed as its column scrolls or changes size. */
export function useRowView(list: RefObject<HTMLElement | null>, total: number): RowView {
  const [view, setView] = useState<RowView>({ first: 0, last: FIRST_ROWS, pitch: ROW_PITCH });
  useLayoutEffect(() => {
    const el = list.current;
    const column = el?.parentElement;
    if (!el || !column) return;
    const update = () =>
      setView((now) => {
        const next = rowsInView(el, total, now.pitch);
        return next &&
          (next.first !== now.first || next.last !== now.last || next.pitch !== now.pitch)
          ? next
          : now;
      });
    update();
    column.addEventListener("scroll", update, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    observer?.observe(column);
    return () => {
      column.removeEventListener("scroll", update);
      observer?.disconnect();
    };
  }, [list, total]);
  return view;
}

export type Drawn = { row: number } | { gap: number; rows: number };

/**
 * The rows to draw, in order, from `view` and the rows to keep (negative ones
 * are none), with a gap for each run of rows left out; all of a short list.
 */
export function drawnRows(view: RowView, total: number, keep: readonly number[]): Drawn[] {
  const whole = total <= WHOLE_LIST;
  const first = whole ? 0 : Math.min(view.first, total);
  const last = whole ? total : Math.min(view.last, total);
  const rows = new Set<number>();
  for (let i = first; i < last; i++) rows.add(i);
  for (const k of keep) if (k >= 0 && k < total) rows.add(k);
  const out: Drawn[] = [];
  let next = 0;
  for (const row of [...rows].sort((a, b) => a - b)) {
    if (row > next) out.push({ gap: next, rows: row - next });
    out.push({ row });
    next = row + 1;
  }
  if (total > next) out.push({ gap: next, rows: total - next });
  return out;
}
