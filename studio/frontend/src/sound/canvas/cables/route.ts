// The geometry of cables: where ports sit, the route a cable takes between
// two ports, how cables on the same route are spread into lanes, the rounded
// path drawn through a route's corners, and which cable lies under a block.

export interface Point {
  x: number;
  y: number;
}

/** A hand-moved route: the vertical run's x, or the horizontal run's y. */
export type Bend = { x: number } | { y: number };

export interface Route {
  points: Point[];
  /** Where the grip sits and which way it moves the run. */
  grip?: Point & { axis: "x" | "y" };
  /** Cables with the same key share an automatic route and are spread apart. */
  lane?: string;
}

export const PORT_TOP = 28;
export const PORT_STEP = 22;
export const BLOCK_SIZE = { width: 170, height: 56 };
const STUB = 22;
const BELOW = 66;
const FAR_APART = 70;
export const LANE_GAP = 11;
const DROP_DISTANCE = 36;

/** An output port's point on a block's right edge, or an input's on its left. */
export function portPoint(
  block: Point,
  width: number | undefined,
  side: "in" | "out",
  index: number,
): Point {
  const i = Math.max(0, index);
  return {
    x: side === "out" ? block.x + (width ?? BLOCK_SIZE.width) : block.x,
    y: block.y + PORT_TOP + PORT_STEP * i,
  };
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

export function cableRoute(s: Point, t: Point, bend?: Bend | null, lane = 0): Route {
  if (t.x >= s.x + 2 * STUB) {
    if (Math.abs(t.y - s.y) < 0.5) return { points: [s, t] };
    const middle = (s.x + t.x) / 2;
    const given = bend && "x" in bend ? bend.x : undefined;
    const x = clamp(given ?? middle + lane, s.x + STUB / 2, t.x - STUB / 2);
    return {
      points: [s, { x, y: s.y }, { x, y: t.y }, t],
      grip: { x, y: (s.y + t.y) / 2, axis: "x" },
      ...(given === undefined ? { lane: `x${Math.round(middle)}` } : {}),
    };
  }
  const base = Math.abs(t.y - s.y) > FAR_APART ? (s.y + t.y) / 2 : Math.max(s.y, t.y) + BELOW;
  const given = bend && "y" in bend ? bend.y : undefined;
  const y = given ?? base + lane;
  const out = s.x + STUB + lane;
  const back = t.x - STUB - lane;
  return {
    points: [s, { x: out, y: s.y }, { x: out, y }, { x: back, y }, { x: back, y: t.y }, t],
    grip: { x: (out + back) / 2, y, axis: "y" },
    ...(given === undefined ? { lane: `y${Math.round(base)}` } : {}),
  };
}

export interface LaneCable {
  id: string;
  lane?: string | undefined;
  s: Point;
  t: Point;
}

/** Each cable's lane offset: cables sharing a route key lie 11 apart around it. */
export function cableLanes(cables: readonly LaneCable[]): Map<string, number> {
  const groups = new Map<string, LaneCable[]>();
  for (const cable of cables) {
    if (cable.lane === undefined) continue;
    const group = groups.get(cable.lane);
    if (group) group.push(cable);
    else groups.set(cable.lane, [cable]);
  }
  const offsets = new Map<string, number>();
  for (const [key, group] of groups) {
    const order = (c: LaneCable) =>
      key.startsWith("y") ? c.s.x * 1000 + c.t.y : c.t.y * 1000 - c.s.y;
    group.sort((a, b) => order(a) - order(b));
    group.forEach((cable, i) => offsets.set(cable.id, (i - (group.length - 1) / 2) * LANE_GAP));
  }
  return offsets;
}

const length = (a: Point, b: Point) => Math.hypot(b.x - a.x, b.y - a.y);

/** Straight lines through the points, inner corners rounded by up to 10. */
export function roundedPath(points: readonly Point[]): string {
  const first = points[0];
  if (!first) return "";
  let path = `M${first.x},${first.y}`;
  for (let i = 1; i < points.length - 1; i++) {
    const prev = points[i - 1] as Point;
    const at = points[i] as Point;
    const next = points[i + 1] as Point;
    const a = length(prev, at);
    const b = length(at, next);
    const r = Math.min(10, a / 2, b / 2);
    if (r < 0.5) {
      path += ` L${at.x},${at.y}`;
      continue;
    }
    const before = { x: at.x + ((prev.x - at.x) / a) * r, y: at.y + ((prev.y - at.y) / a) * r };
    const after = { x: at.x + ((next.x - at.x) / b) * r, y: at.y + ((next.y - at.y) / b) * r };
    path += ` L${before.x},${before.y} Q${at.x},${at.y} ${after.x},${after.y}`;
  }
  const last = points[points.length - 1] as Point;
  if (points.length > 1) path += ` L${last.x},${last.y}`;
  return path;
}

/** Dots of the given radius at a route's inner corners, as one path. */
export function cornerDots(points: readonly Point[], r: number): string {
  return points
    .slice(1, -1)
    .map(({ x, y }) => `M${x - r},${y} a${r},${r} 0 1,0 ${2 * r},0 a${r},${r} 0 1,0 ${-2 * r},0`)
    .join(" ");
}

/**
 * Where the remove button sits: the middle of the route's longest segment,
 * unless the grip sits there, then the middle of the next longest one (the
 * button would cover the grip).
 */
export function removeButtonPoint(points: readonly Point[], grip?: Point): Point {
  const middles = points
    .slice(1)
    .map((b, i) => {
      const a = points[i] as Point;
      return { at: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, length: length(a, b) };
    })
    .sort((a, b) => b.length - a.length);
  const free = middles.find((m) => !grip || length(m.at, grip) > 12) ?? middles[0];
  return free?.at ?? { x: points[0]?.x ?? 0, y: points[0]?.y ?? 0 };
}

function distanceToSegment(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const span = dx * dx + dy * dy;
  const k = span === 0 ? 0 : clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / span, 0, 1);
  return Math.hypot(p.x - (a.x + k * dx), p.y - (a.y + k * dy));
}

export interface PlacedCable {
  id: string;
  from: string;
  to: string;
  points: readonly Point[];
}

/** The nearest cable within 36 of the block's centre that does not touch the block. */
export function cableUnderBlock(
  block: string,
  centre: Point,
  cables: readonly PlacedCable[],
): string | null {
  let best: string | null = null;
  let nearest = DROP_DISTANCE;
  for (const cable of cables) {
    if (cable.from === block || cable.to === block) continue;
    for (let i = 1; i < cable.points.length; i++) {
      const d = distanceToSegment(centre, cable.points[i - 1] as Point, cable.points[i] as Point);
      if (d < nearest) {
        nearest = d;
        best = cable.id;
      }
    }
  }
  return best;
}
