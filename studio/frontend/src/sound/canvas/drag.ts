// A dragged block moves on the canvas without touching the project until it
// is dropped: each step hands the canvas component the blocks with the dragged
// ones at their new places and the cables with new items only where a lane
// changed, so the rest of the graph keeps its items and nothing is rebuilt.
import type { Edge } from "@xyflow/react";
import type { BlockNode } from "./GraphNode";
import type { CableData } from "./items";
import { layCables, placeEnds } from "./cables/placing";
import type { PlacedCable, Point } from "./cables/route";
import type { CanvasItems, Size } from "./useCanvasItems";

export interface DragFrame {
  nodes: BlockNode[];
  edges: Edge[];
  /** The cables' routes with the blocks where they are dragged, for drop detection. */
  placed: PlacedCable[];
}

/**
 * The canvas items with the blocks of `moved` at their places; `previous` is
 * the frame of the drag's last step, whose unchanged cables are kept.
 */
export function dragFrame(
  items: CanvasItems,
  moved: ReadonlyMap<string, Point>,
  sizes: ReadonlyMap<string, Size>,
  previous: DragFrame | null,
): DragFrame {
  const nodes = items.nodes.map((node) => {
    const at = moved.get(node.id);
    if (!at) return node;
    const size = sizes.get(node.id) ?? node.measured;
    return { ...node, position: at, ...(size ? { measured: size } : {}) };
  });
  const place = (id: string) => moved.get(id) ?? items.positions.get(id) ?? { x: 0, y: 0 };
  const width = (id: string) => sizes.get(id)?.width;
  const cables = items.cables.map((cable) =>
    moved.has(cable.from) || moved.has(cable.to) ? placeEnds(cable, place, width) : cable,
  );
  const { lanes, placed } = layCables(cables);
  const before = previous?.edges ?? items.edges;
  let edges = before;
  cables.forEach((cable, i) => {
    const edge = before[i] as Edge<CableData>;
    const lane = lanes.get(cable.id) ?? 0;
    if (edge.data?.lane === lane) return;
    if (edges === before) edges = [...before];
    edges[i] = { ...edge, data: { ...(edge.data as CableData), lane } };
  });
  return { nodes, edges, placed };
}
