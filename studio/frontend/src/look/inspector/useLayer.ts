// The selected layer as the inspector edits it: every change is a live edit
// of the store on the layer found again at its path, coalesced per field.
import { useCallback } from "react";
import { useServices, useStudio } from "../../frame/context";
import { findLayer, type Layer } from "../../model/gui/paths";
import { isObject } from "../../model/types";

export type ChangeLayer = (key: string | null, change: (layer: Layer) => void) => void;

export function useLayer(path: string): { layer: Layer | undefined; change: ChangeLayer } {
  const { store } = useServices();
  const layer = useStudio((s) => {
    const gui = s.project?.gui;
    return isObject(gui) ? findLayer(gui, path) : undefined;
  });
  const change = useCallback<ChangeLayer>(
    (key, fn) =>
      store.getState().edit(
        (project) => {
          const found = isObject(project.gui) ? findLayer(project.gui, path) : undefined;
          if (found) fn(found);
        },
        key === null ? { live: true } : { live: true, coalesce: `${path}:${key}` },
      ),
    [store, path],
  );
  return { layer, change };
}

export const num = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

const PLACE = new Set(["x", "y"]);
const samePlaceless = (a: Layer, b: Layer) =>
  a === b ||
  [a, b].every((one) =>
    Object.keys(one).every((key) => PLACE.has(key) || Object.is(a[key], b[key])),
  );

/**
 * For sections that do not show the layer's place: their props are the same
 * when only the layer's x or y differ, so a nudge draws the position section
 * alone.
 */
export function samePlacelessProps<P extends { layer: Layer }>(before: P, after: P): boolean {
  const keys = Object.keys(after) as (keyof P)[];
  return (
    keys.length === Object.keys(before).length &&
    keys.every((key) =>
      key === "layer"
        ? samePlaceless(before.layer, after.layer)
        : Object.is(before[key], after[key]),
    )
  );
}
