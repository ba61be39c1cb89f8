// What the Look tab hands its inner screens: the font preview laid over the
// project that the preview renderer draws (never stored in the project).
import { createContext, useContext } from "react";
import { produce } from "immer";
import { findLayer } from "../model/gui/paths";
import { isObject, type Project } from "../model/types";

export interface FontPreview {
  /** The layer whose font is previewed. */
  path: string;
  /** The font the layer shows: a name in `fonts`, or null for the default font. */
  font: string | null;
  /** A catalogue font previewed from the studio's font cache: its name and cache file. */
  cached: { name: string; file: string } | null;
}

export interface LookServices {
  setFontPreview(preview: FontPreview | null): void;
}

export const LookContext = createContext<LookServices | null>(null);

export const useLook = () => useContext(LookContext);

/** The project as the preview renderer gets it: the previewed font laid over it. */
export function withFontPreview(project: Project, preview: FontPreview | null): Project {
  if (!preview || !isObject(project.gui)) return project;
  return produce(project, (draft) => {
    const layer = findLayer(draft.gui, preview.path);
    if (!layer) return;
    if (preview.cached) {
      if (!isObject(draft.gui.fonts)) draft.gui.fonts = {};
      draft.gui.fonts[preview.cached.name] = preview.cached.file;
    }
    if (preview.font === null) delete layer.font;
    else layer.font = preview.font;
  });
}
