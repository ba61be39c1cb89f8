// A block the user just added, and selected, is brought into view: the canvas
// pans (at the same zoom) to centre it when any of it lies outside the view.
import { useReactFlow, useStoreApi } from "@xyflow/react";
import { useEffect, useRef } from "react";
import { BLOCK_SIZE, type Point } from "./cables/route";
import type { Size } from "./sizes";

const MARGIN = 24;

export function usePanToAdded(
  positions: ReadonlyMap<string, Point>,
  sizes: ReadonlyMap<string, Size>,
  selected: string | null,
): void {
  const flow = useStoreApi();
  const { setViewport } = useReactFlow();
  const known = useRef<ReadonlySet<string> | null>(null);
  useEffect(() => {
    const before = known.current;
    known.current = new Set(positions.keys());
    const at = selected === null ? undefined : positions.get(selected);
    if (before === null || selected === null || before.has(selected) || at === undefined) return;
    const size = sizes.get(selected) ?? BLOCK_SIZE;
    const { transform, width, height } = flow.getState();
    const [x, y, zoom] = transform;
    const left = x + at.x * zoom;
    const top = y + at.y * zoom;
    const inView =
      left >= MARGIN &&
      top >= MARGIN &&
      left + size.width * zoom <= width - MARGIN &&
      top + size.height * zoom <= height - MARGIN;
    if (inView) return;
    void setViewport(
      {
        x: width / 2 - (at.x + size.width / 2) * zoom,
        y: height / 2 - (at.y + size.height / 2) * zoom,
        zoom,
      },
      { duration: 200 },
    );
  }, [positions, sizes, selected, flow, setViewport]);
}
