// What every screen reaches: the store, the command table, the shell and the
// platform, handed down from the page root.
import { createContext, useContext } from "react";
import { useStore } from "zustand";
import type { BackendApi } from "../bridge/api";
import type { Shell } from "../bridge/shell";
import type { StudioState, StudioStore } from "../store/studio";
import type { Platform } from "./platform";

export interface Studio {
  store: StudioStore;
  api: BackendApi;
  shell: Shell;
  platform: Platform;
}

export const StudioContext = createContext<Studio | null>(null);

export function useServices(): Studio {
  const studio = useContext(StudioContext);
  if (!studio) throw new Error("a screen was drawn outside the page root");
  return studio;
}

/** A field of the store; the screen is drawn again when it changes. */
export function useStudio<T>(select: (state: StudioState) => T): T {
  return useStore(useServices().store, select);
}
