// The editor screen, with its tabs, in a script of its own: the first screen
// (the library or the sign-in) starts without evaluating it. It is loaded in
// the background once the first screen is up, so a project opens at once;
// until then, the first editor to show waits for it.
import { lazy, type ComponentType } from "react";

type Screen = ComponentType;

let loaded: Screen | null = null;
let loading: Promise<Screen> | null = null;

/** Loads the editor screen's script, once. */
export function loadEditorScreen(): Promise<Screen> {
  loading ??= import("./EditorScreen").then((module) => (loaded = module.EditorScreen));
  return loading;
}

/** The editor screen: drawn at once when its script is loaded, else once it is. */
export const EditorScreen = lazy(() => {
  const screen = loaded;
  if (screen === null) return loadEditorScreen().then((s) => ({ default: s }));
  // Already here: a thenable that answers at once, so nothing suspends.
  const now = { then: (take: (value: { default: Screen }) => void) => take({ default: screen }) };
  return now as unknown as Promise<{ default: Screen }>;
});
