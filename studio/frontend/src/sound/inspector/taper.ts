// Where a value sits on a knob's travel (0..1) and back, for the three
// tapers: straight, "log" (equal ratios per turn) and "slow" (fine at the
// bottom, quadratic).
export type Taper = "log" | "slow" | "linear" | null | undefined;

const clamp01 = (t: number) => Math.min(1, Math.max(0, t));

/** The position of a value; straight positions are not clamped, so values outside the range show. */
export function taperPosition(value: number, min: number, max: number, taper?: Taper): number {
  if (max <= min) return 0;
  if (taper === "log" && min > 0) return Math.log(value / min) / Math.log(max / min);
  const t = (value - min) / (max - min);
  return taper === "slow" ? Math.sqrt(clamp01(t)) : t;
}

/** The value at a position, which is first held to 0..1. */
export function taperValue(position: number, min: number, max: number, taper?: Taper): number {
  const p = clamp01(position);
  if (taper === "log" && min > 0) return min * Math.pow(max / min, p);
  if (taper === "slow") return min + (max - min) * p * p;
  return min + (max - min) * p;
}
