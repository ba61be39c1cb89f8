// New ids for blocks and controls: lower-case letters and digits, numbered
// from 2 when the plain form is taken.
export function uniqueId(taken: Iterable<string>, base: string): string {
  const used = new Set(taken);
  const stem = base.toLowerCase().replace(/[^a-z0-9]+/g, "") || "item";
  if (!used.has(stem)) return stem;
  for (let n = 2; ; n++) {
    const id = `${stem}${n}`;
    if (!used.has(id)) return id;
  }
}

/** The longest name a plug-in, brand, control or preset takes: what a DAW can show. */
export const NAME_MAX = 64;
