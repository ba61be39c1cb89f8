// The click count of a press, counted by the page itself: Chromium-based web
// views report 0 as a pointer press's `detail`, WebKit the real count.

/** Presses this close in time (ms) and place (CSS px) make one multiple click. */
export const MULTI_CLICK_MS = 500;
export const MULTI_CLICK_SLOP = 4;

export interface Press {
  timeStamp: number;
  clientX: number;
  clientY: number;
  detail: number;
}

export class ClickCounter {
  private last: { at: number; x: number; y: number; count: number } | null = null;

  /** The click count of this press: one more than the last press's when it was near. */
  press(event: Press): number {
    const last = this.last;
    const near =
      last !== null &&
      event.timeStamp - last.at <= MULTI_CLICK_MS &&
      Math.abs(event.clientX - last.x) <= MULTI_CLICK_SLOP &&
      Math.abs(event.clientY - last.y) <= MULTI_CLICK_SLOP;
    const count = Math.max(near ? last.count + 1 : 1, event.detail || 0);
    this.last = { at: event.timeStamp, x: event.clientX, y: event.clientY, count };
    return count;
  }
}
