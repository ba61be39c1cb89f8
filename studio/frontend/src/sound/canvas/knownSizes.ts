// The canvas component measures each block it draws as soon as the browser
// first reports the block's size, and then hands every block and cable its
// store again. A block that went along with its size and handles (a plain
// block, see blockBox.ts) is measured already: that first report is left out
// while the block is drawn at the size it went along with, so that a large
// graph is not measured and drawn a second time right after its first frame.
// Every later report (a size that changed, handles measured again on request)
// goes through.
import { useStoreApi, type Edge, type ReactFlowState } from "@xyflow/react";
import { useLayoutEffect } from "react";
import type { BlockNode } from "./GraphNode";

type Measure = ReactFlowState<BlockNode, Edge>["updateNodeInternals"];

export function useKnownSizesKept() {
  const flow = useStoreApi<BlockNode, Edge>();
  useLayoutEffect(() => {
    const measure = flow.getState().updateNodeInternals;
    const reported = new WeakSet<Element>();
    const kept: Measure = (updates, params) => {
      const { nodeLookup } = flow.getState();
      const rest: Parameters<Measure>[0] = new Map();
      for (const [id, update] of updates) {
        const element = update.nodeElement;
        const first = !reported.has(element);
        reported.add(element);
        const node = nodeLookup.get(id);
        const known =
          node?.internals.handleBounds !== undefined &&
          node.measured.width === element.offsetWidth &&
          node.measured.height === element.offsetHeight;
        if (!(first && known)) rest.set(id, update);
      }
      if (rest.size > 0) measure(rest, params);
    };
    flow.setState({ updateNodeInternals: kept });
    return () => flow.setState({ updateNodeInternals: measure });
  }, [flow]);
}
