// Rows of the key map: each zone goes to the first row where it overlaps no
// zone placed there before it.
import type { Zone } from "./zones";

export function keyMapRows(zones: readonly Zone[]): number[] {
  const rows: Zone[][] = [];
  return zones.map((zone) => {
    let row = rows.findIndex((placed) =>
      placed.every((other) => zone.hi < other.lo || zone.lo > other.hi),
    );
    if (row < 0) {
      row = rows.length;
      rows.push([]);
    }
    rows[row]?.push(zone);
    return row;
  });
}

/** "Plays from": choosing one end moves the other along so the range stays whole. */
export function withRange(zone: Zone, end: "lo" | "hi", key: number): Pick<Zone, "lo" | "hi"> {
  return end === "lo"
    ? { lo: key, hi: Math.max(zone.hi, key) }
    : { lo: Math.min(zone.lo, key), hi: key };
}

/** A velocity entry: empty or invalid gives the end's extreme, others are clamped. */
export function velocityEntry(text: string, end: "loVel" | "hiVel"): number {
  const value = Number.parseInt(text, 10);
  if (text.trim() === "" || Number.isNaN(value)) return end === "loVel" ? 1 : 127;
  return Math.min(127, Math.max(1, value));
}
