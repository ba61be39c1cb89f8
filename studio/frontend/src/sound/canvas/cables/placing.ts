// Where the cables run for lanes and drop detection: each cable's port points
// from the blocks' places, its lane among the cables of one automatic route,
// and its route with that lane.
import {
  cableLanes,
  cableRoute,
  portPoint,
  type Bend,
  type PlacedCable,
  type Point,
} from "./route";

/** A cable's two ends: the blocks, the index of each port, and its stored bend. */
export interface CableEnds {
  /** The connection text. */
  id: string;
  from: string;
  to: string;
  out: number;
  in: number;
  bend: Bend | null;
}

export interface CableGeometry extends CableEnds {
  s: Point;
  t: Point;
  /** The key of its automatic route, shared by cables that would lie on top of each other. */
  lane: string | undefined;
}

export function placeEnds(
  ends: CableEnds,
  at: (block: string) => Point,
  width: (block: string) => number | undefined,
): CableGeometry {
  const s = portPoint(at(ends.from), width(ends.from), "out", ends.out);
  const t = portPoint(at(ends.to), undefined, "in", ends.in);
  return { ...ends, s, t, lane: ends.bend ? undefined : cableRoute(s, t).lane };
}

/** A cable's route in its lane (a stored bend takes none). */
export function placeCable(g: CableGeometry, lane: number): PlacedCable {
  return {
    id: g.id,
    from: g.from,
    to: g.to,
    points: cableRoute(g.s, g.t, g.bend, g.bend ? 0 : lane).points,
  };
}

/** Each cable's lane offset, and its route with it. */
export function layCables(cables: readonly CableGeometry[]): {
  lanes: Map<string, number>;
  placed: PlacedCable[];
} {
  const lanes = cableLanes(cables);
  const placed = cables.map((g) => placeCable(g, lanes.get(g.id) ?? 0));
  return { lanes, placed };
}
