// The preview tempo: its range, the text of the tempo field and tap tempo.

export const TEMPO_MIN = 20;
export const TEMPO_MAX = 300;
/** Taps further apart than this start a new count. */
export const TAP_WINDOW_MS = 2000;
const TAPS_KEPT = 5;

/** Held to 20..300 and rounded to one decimal place. */
export function clampTempo(tempo: number): number {
  return Math.round(Math.min(TEMPO_MAX, Math.max(TEMPO_MIN, tempo)) * 10) / 10;
}

/** The tempo a field's text sets (decimal comma allowed), or null when it sets none. */
export function readTempoText(text: string): number | null {
  const value = Number(text.replace(",", "."));
  return text.trim() !== "" && value > 0 ? clampTempo(value) : null;
}

/** The taps kept after a tap at `now` (ms), and the tempo they give when there are two or more. */
export function tap(
  taps: readonly number[],
  now: number,
): { taps: number[]; tempo: number | null } {
  const kept = [...taps.filter((t) => now - t < TAP_WINDOW_MS), now].slice(-TAPS_KEPT);
  if (kept.length < 2) return { taps: kept, tempo: null };
  const first = kept[0] ?? now;
  const interval = (now - first) / (kept.length - 1);
  return { taps: kept, tempo: 60000 / interval };
}
