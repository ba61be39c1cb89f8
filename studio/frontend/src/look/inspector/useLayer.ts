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
