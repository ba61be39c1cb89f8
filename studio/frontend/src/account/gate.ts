// The sign-in screen's decorative signal chain: where its blocks sit beside
// the panel and the cables between them, in pixels from the panel's top-left.
import { blockColor } from "../sound/catalogue";

export const PANEL_WIDTH = 420;
export const PORT_Y = 200;
export const BLOCK_HEIGHT = 52;
const PLAIN_CABLE = "#8a8a96";
const PANEL_CABLE = "#a855f7";

export interface GateBlock {
  id: string;
  type: string;
  x: number;
  y: number;
  width: number;
  /** The setting and choice whose label shows under the block's name. */
  sub: { setting: string; choice: string } | null;
  meter: boolean;
}

export interface GateCable {
  path: string;
  colour: string;
  /** Seconds before it is drawn in. */
  delay: number;
  mod: boolean;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
/** A block type's catalogue colour, a plain grey when it has none. */
export const colourOf = (type: string) => blockColor(type) ?? PLAIN_CABLE;

/** One cubic curve leaving and entering horizontally. */
export function cablePath(x1: number, y1: number, x2: number, y2: number): string {
  const k = Math.max(50, Math.abs(x2 - x1) * 0.5);
  return `M ${x1} ${y1} C ${x1 + k} ${y1}, ${x2 - k} ${y2}, ${x2} ${y2}`;
}

/** The chain for a free width `free` on each side of a panel `width` wide with ports at `portY`. */
export function gateLayout(free: number, width = PANEL_WIDTH, portY = PORT_Y) {
  const r = clamp01((free - 600) / 300);
  const i = clamp01((free - 480) / 200);
  const a = -220 - 70 * r;
  const o = a - 120 - 50 * r;
  const s = Math.max(16 - free, o - 140 - 40 * r);
  const c = width + 70 + 40 * i;
  const block = (
    id: string,
    type: string,
    x: number,
    y: number,
    w: number,
    sub: GateBlock["sub"] = null,
  ): GateBlock => ({ id, type, x, y, width: w, sub, meter: id === "out" });
  const blocks = [
    block("in", "input", s, 10, 124),
    block("sat", "saturator", o, 120, 150, { setting: "shape", choice: "tube" }),
    block("dl", "delay", a, 278, 150, { setting: "mode", choice: "pingpong" }),
    block("rv", "reverb", c, 60, 150, { setting: "space", choice: "hall" }),
    block("out", "output", c + 210 + 50 * i, 178, 140),
    block("lfo", "modulator", c + 30, 300, 150, { setting: "kind", choice: "lfo" }),
  ];
  const [inB, sat, dl, rv, out, lfo] = blocks as [
    GateBlock,
    GateBlock,
    GateBlock,
    GateBlock,
    GateBlock,
    GateBlock,
  ];
  const half = BLOCK_HEIGHT / 2;
  const outPoint = (b: GateBlock) => [b.x + b.width, b.y + half] as const;
  const inPoint = (b: GateBlock) => [b.x, b.y + half] as const;
  const plain = (
    from: readonly [number, number],
    to: readonly [number, number],
    colour: string,
    delay: number,
  ): GateCable => ({
    path: cablePath(from[0], from[1], to[0], to[1]),
    colour,
    delay,
    mod: false,
  });
  const lx = lfo.x + lfo.width / 2;
  const rx = rv.x + rv.width / 2;
  const ry = rv.y;
  const cables: GateCable[] = [
    plain(outPoint(inB), inPoint(sat), colourOf("input"), 0.25),
    plain(outPoint(sat), inPoint(dl), colourOf("saturator"), 0.4),
    plain(outPoint(dl), [0, portY], colourOf("delay"), 0.55),
    plain([width, portY], inPoint(rv), PANEL_CABLE, 0.7),
    plain(outPoint(rv), inPoint(out), colourOf("reverb"), 0.85),
    {
      path: `M ${lx} ${lfo.y} C ${lx} ${lfo.y - 50}, ${rx} ${ry + BLOCK_HEIGHT + 50}, ${rx} ${ry + BLOCK_HEIGHT}`,
      colour: colourOf("modulator"),
      delay: 1,
      mod: true,
    },
  ];
  return { blocks, cables };
}
