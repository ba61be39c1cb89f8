// An icon's path data drawn at another scale: every length multiplied, an
// arc's rotation and flags kept. Icons are drawn in their own units this way,
// so that their boxes need no scaling of their own (each scaled box is one more
// piece the browser layers on every frame, and the canvas has one per block).

/** How many numbers each command takes, and which of them are lengths. */
const ARC_LENGTHS = [true, true, false, false, false, true, true];

const NUMBER = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
const FLAG = /^[01]/;

const tidy = (value: number) => String(Math.round(value * 1e4) / 1e4);

export function scalePath(d: string, k: number): string {
  const out: string[] = [];
  let rest = d;
  let arc = false;
  let index = 0;
  while (rest.length > 0) {
    const skipped = rest.replace(/^[\s,]+/, "");
    if (skipped.length === 0) break;
    rest = skipped;
    const letter = rest[0] as string;
    if (/[a-zA-Z]/.test(letter)) {
      out.push(letter);
      arc = letter === "a" || letter === "A";
      index = 0;
      rest = rest.slice(1);
      continue;
    }
    const slot = index % ARC_LENGTHS.length;
    const flag = arc && (slot === 3 || slot === 4);
    const match = (flag ? FLAG : NUMBER).exec(rest);
    if (!match) throw new Error(`not path data at "${rest.slice(0, 12)}"`);
    const value = Number(match[0]);
    out.push(flag || (arc && !ARC_LENGTHS[slot]) ? match[0] : tidy(value * k));
    rest = rest.slice(match[0].length);
    index++;
  }
  return out.join(" ");
}
