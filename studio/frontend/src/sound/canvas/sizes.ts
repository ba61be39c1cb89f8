// What the canvas draws, as every part of it reads it: the blocks with their
// places and sizes, and the cables with their routes.
import type { Edge } from "@xyflow/react";
import type { CableGeometry } from "./cables/placing";
import type { PlacedCable, Point } from "./cables/route";
import type { BlockNode } from "./GraphNode";

export interface Size {
  width: number;
  height: number;
}

export interface CanvasItems {
  nodes: BlockNode[];
  edges: Edge[];
  /** Cables with their routes from the port points, for drop detection. */
  placed: PlacedCable[];
  /** Each cable's ends and port points, in the order of the cables in `edges`. */
  cables: CableGeometry[];
  /** Where each block is drawn now. */
  positions: Map<string, Point>;
  /** Each block's size, measured or known before it was drawn (a block missing here is not measured yet). */
  sizes: ReadonlyMap<string, Size>;
}
