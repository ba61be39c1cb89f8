// The keys of a focusable row of a list box: the arrow keys move the focus to
// the row above or below, Enter or Space picks the row.
import type { KeyboardEvent } from "react";

export function rowKeys(event: KeyboardEvent<HTMLElement>, pick: () => void): void {
  if (event.target !== event.currentTarget) return;
  if (event.key === "Enter" || event.key === " ") {
    event.preventDefault();
    pick();
    return;
  }
  const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
  if (step === 0) return;
  event.preventDefault();
  const list = event.currentTarget.closest('[role="listbox"]');
  const rows = [...(list?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])];
  rows[rows.indexOf(event.currentTarget) + step]?.focus();
}
