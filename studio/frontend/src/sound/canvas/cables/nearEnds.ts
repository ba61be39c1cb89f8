// Which cables' ends the pointer could pick up. The canvas component draws a
// circle around each end of a reconnectable cable that takes the pointer; the
// canvas mounts those circles only on the cables whose ends the pointer is
// over, found from the ends' places on each pointer move, so that a graph of
// hundreds of cables does not carry two circles per cable.
import { Position, useStoreApi, type Edge, type Handle, type InternalNode } from "@xyflow/react";
import { useEffect, type RefObject } from "react";
import type { StoreApi } from "zustand/vanilla";
import type { CableMarks } from "./context";
import type { Point } from "./route";

/** How far from its end a cable is picked up, in the canvas's own units (it scales with the zoom). */
export const END_RADIUS = 24;

/** A cable's end where the canvas component draws it: a point on a side of its handle. */
export interface CableEnd {
  id: string;
  at: Point;
  side: Position;
}

/**
 * Whether `at` is on the circle the canvas component draws around an end: the
 * circle has the radius and lies beside the handle, its edge on the end.
 */
function onEnd({ at: end, side }: CableEnd, at: Point, radius: number): boolean {
  const x = side === Position.Left ? -radius : side === Position.Right ? radius : 0;
  const y = side === Position.Top ? -radius : side === Position.Bottom ? radius : 0;
  const dx = at.x - (end.x + x);
  const dy = at.y - (end.y + y);
  return dx * dx + dy * dy <= radius * radius;
}

/** The cables with an end whose circle `at` is on, each once, in the order of `ends`. */
export function cablesNearPoint(
  ends: readonly CableEnd[],
  at: Point,
  radius = END_RADIUS,
): string[] {
  const near: string[] = [];
  for (const end of ends) if (!near.includes(end.id) && onEnd(end, at, radius)) near.push(end.id);
  return near;
}

/** The point of a handle a cable's line starts from: the middle of the side it faces. */
function endOf(node: InternalNode | undefined, handle: Handle | undefined) {
  if (!node || !handle) return null;
  const x = node.internals.positionAbsolute.x + handle.x;
  const y = node.internals.positionAbsolute.y + handle.y;
  const { width, height, position } = handle;
  if (position === Position.Left) return { x, y: y + height / 2 };
  if (position === Position.Right) return { x: x + width, y: y + height / 2 };
  if (position === Position.Top) return { x: x + width / 2, y };
  return { x: x + width / 2, y: y + height };
}

const handleOf = (bounds: Handle[] | null | undefined, id: string | null | undefined) =>
  (id ? bounds?.find((handle) => handle.id === id) : bounds?.[0]) ?? undefined;

/** The ends of the drawn cables, from the handles the canvas component measured. */
export function cableEnds(
  edges: readonly Edge[],
  nodes: ReadonlyMap<string, InternalNode>,
): CableEnd[] {
  const ends: CableEnd[] = [];
  for (const edge of edges) {
    if (edge.type !== "cable") continue;
    const from = nodes.get(edge.source);
    const to = nodes.get(edge.target);
    const out = handleOf(from?.internals.handleBounds?.source, edge.sourceHandle);
    const into = handleOf(to?.internals.handleBounds?.target, edge.targetHandle);
    const s = endOf(from, out);
    const t = endOf(to, into);
    if (s && out) ends.push({ id: edge.id, at: s, side: out.position });
    if (t && into) ends.push({ id: edge.id, at: t, side: into.position });
  }
  return ends;
}

const same = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((id, i) => id === b[i]);

/**
 * Keeps `marks.near` on the cables whose ends are under the pointer. It listens on the canvas in
 * the capture phase, so it also follows the pointer over blocks, and leaves the marks as they are
 * while a button is held (a block, a cable's end, a grip or the view being dragged) or `busy` says so.
 */
export function useEndsNearPointer(
  canvas: RefObject<HTMLElement | null>,
  mounted: boolean,
  marks: StoreApi<CableMarks>,
  busy: () => boolean,
) {
  const flow = useStoreApi();
  useEffect(() => {
    const element = canvas.current;
    if (!mounted || !element) return;
    // The ends are found again after any change of the canvas component's store (blocks,
    // cables, handles, the view), not on every move.
    let ends: CableEnd[] | null = null;
    const forget = flow.subscribe(() => {
      ends = null;
    });
    const mark = (near: readonly string[]) => {
      if (!same(marks.getState().near, near)) marks.setState({ near });
    };
    // The canvas's place in the window, read again only after it changed size or the window
    // did: reading it on every move would make the browser lay the page out before its frame.
    let box: DOMRect | null = null;
    const moved = () => {
      box = null;
    };
    const resized = new ResizeObserver(moved);
    resized.observe(element);
    window.addEventListener("resize", moved);
    const move = (event: PointerEvent) => {
      if (event.buttons !== 0 || busy()) return;
      box ??= element.getBoundingClientRect();
      const [x, y, zoom] = flow.getState().transform;
      const at = {
        x: (event.clientX - box.left - x) / zoom,
        y: (event.clientY - box.top - y) / zoom,
      };
      if (ends === null) {
        const { edges, nodeLookup } = flow.getState();
        ends = cableEnds(edges, nodeLookup);
      }
      mark(cablesNearPoint(ends, at));
    };
    const leave = () => mark([]);
    element.addEventListener("pointermove", move, { capture: true, passive: true });
    element.addEventListener("pointerleave", leave);
    return () => {
      forget();
      resized.disconnect();
      window.removeEventListener("resize", moved);
      element.removeEventListener("pointermove", move, { capture: true });
      element.removeEventListener("pointerleave", leave);
    };
  }, [canvas, mounted, marks, busy, flow]);
}
