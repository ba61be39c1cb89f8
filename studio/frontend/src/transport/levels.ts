// Level meters: the held value behind each bar and the bar's filled width.

/** How much of a held level is left after one 33 ms poll. */
export const HOLD_DECAY = 0.82;

/** The filled width in percent: -48 dB and below empty, 0 dB and above full. */
export function meterPercent(value: number): number {
  if (!(value > 0)) return 0;
  const percent = ((20 * Math.log10(value) + 48) / 48) * 100;
  return Math.min(100, Math.max(0, percent));
}

/** The held levels after a poll answered `peaks` (read and reset by the back end). */
export function holdLevels(held: readonly number[], peaks: unknown): number[] {
  const list = Array.isArray(peaks) ? peaks : [];
  return held.map((h, i) => {
    const p = Number(list[i]);
    return Math.max(Number.isFinite(p) ? p : 0, h * HOLD_DECAY);
  });
}

/** Whether two sets of levels draw the same bars (to a tenth of a percent). */
export function sameBars(a: readonly number[], b: readonly number[]): boolean {
  const bar = (v: number | undefined) => Math.round(meterPercent(v ?? 0) * 10);
  return a.length === b.length && a.every((v, i) => bar(v) === bar(b[i]));
}
