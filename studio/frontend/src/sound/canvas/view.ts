// How the canvas frames the graph: the zoom range, the fit of the whole graph
// with some room around it, and that fit worked out before the first draw.
import { getNodesBounds, getViewportForBounds, type Node, type Viewport } from "@xyflow/react";

export const ZOOM = { min: 0.3, max: 2 };
export const FIT_VIEW = { padding: 0.35, maxZoom: 1.1 };

/**
 * The view that fits every block in a canvas of the given size, worked out as
 * the canvas component fits it; null when a block's size is not known before
 * it is drawn (the canvas component fits the graph once it has measured it),
 * when there is no block or the canvas has no size.
 */
export function fittedView(nodes: readonly Node[], width: number, height: number): Viewport | null {
  if (width <= 0 || height <= 0 || nodes.length === 0) return null;
  if (nodes.some((node) => !node.measured?.width || !node.measured?.height)) return null;
  return getViewportForBounds(
    getNodesBounds([...nodes]),
    width,
    height,
    ZOOM.min,
    FIT_VIEW.maxZoom,
    FIT_VIEW.padding,
  );
}
