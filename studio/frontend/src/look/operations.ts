// The Look tab's add operations: Customise (the automatic interface turned
// into layers), new layers from the palette, pictures, the preset bar, a
// control's cell, the background image, and the page-wide layer clipboard.
// Asynchronous steps read the latest project, never the one they started with.
import type { BackendApi } from "../bridge/api";
import type { Shell } from "../bridge/shell";
import { translate } from "../i18n/language";
import { addLayer } from "../model/gui/edit";
import type { Layer } from "../model/gui/paths";
import { controlCellGroup, newLayer, pictureLayer, presetBarGroup } from "../model/gui/templates";
import { deepCopy, isObject } from "../model/types";
import type { StudioStore } from "../store/studio";
import { designSize, type GuiInfo } from "./guiInfo";
import { importAssetFile } from "./inspector/AssetChooser";

/** The layer copied with Cmd+C; it lives as long as the page. */
export const layerClipboard: { layer: Layer | null } = { layer: null };

export interface LookOps {
  store: StudioStore;
  api: Pick<BackendApi, "guiDefaultLayout" | "assetSize" | "importAsset" | "guiControlCell">;
  shell: Shell;
  info: () => GuiInfo | null;
  /** Called with the new layer's path: it is selected and the mode becomes Design. */
  added: (path: string) => void;
}

const hasLayers = (gui: unknown) => isObject(gui) && Array.isArray(gui.layers);

export function sizeNow(ops: LookOps): [number, number] {
  return designSize(ops.info(), ops.store.getState().project?.gui);
}

/** Turns the automatic interface into layers; false when that failed. */
export async function customise(ops: LookOps): Promise<boolean> {
  const { store, api } = ops;
  const { project, dir } = store.getState();
  if (!project || dir === null) return false;
  if (hasLayers(project.gui)) return true;
  let answer: unknown;
  try {
    answer = await api.guiDefaultLayout(dir, JSON.stringify(project));
  } catch {
    return false;
  }
  const size = sizeNow(ops);
  store.getState().edit(
    (draft) => {
      const current = isObject(draft.gui) ? draft.gui : {};
      const overlay = isObject(answer) ? answer : { size, layers: [] };
      draft.gui = { ...current, ...deepCopy(overlay) };
    },
    { live: true },
  );
  return true;
}

function addAtTop(ops: LookOps, layer: Layer) {
  let path = "";
  ops.store.getState().edit((draft) => void (path = addLayer(draft.gui, layer)), { live: true });
  ops.added(path);
}

export async function addPaletteEntry(ops: LookOps, kind: string): Promise<void> {
  const { store, api, shell } = ops;
  const dir = store.getState().dir;
  if (dir === null) return;
  if (kind === "image" || kind === "lottie") {
    let file: string | null;
    try {
      file = await importAssetFile(shell, api, dir, kind);
    } catch {
      return;
    }
    if (file === null || !(await customise(ops))) return;
    let size: [number, number] | null = null;
    try {
      size = await api.assetSize(dir, file);
    } catch {
      size = null;
    }
    addAtTop(ops, pictureLayer(kind, file, size, sizeNow(ops)));
    return;
  }
  if (!(await customise(ops))) return;
  const [W, H] = sizeNow(ops);
  if (kind === "presets") {
    const width = Math.min(280, W - 40);
    addAtTop(ops, presetBarGroup((W - width) / 2, 12, width, 30));
    return;
  }
  const project = store.getState().project;
  if (project) addAtTop(ops, newLayer(kind, project, [W, H]));
}

export async function addControlCell(ops: LookOps, id: string): Promise<void> {
  const { store, api } = ops;
  const { project, dir } = store.getState();
  if (!project || dir === null) return;
  const [W, H] = sizeNow(ops);
  const group = await controlCellGroup(api, project, dir, id, (W - 104) / 2, (H - 124) / 2);
  if (group) addAtTop(ops, group);
}

export async function addBackgroundImage(ops: LookOps): Promise<void> {
  const { store, api, shell } = ops;
  const dir = store.getState().dir;
  if (dir === null) return;
  let src: string | null;
  try {
    src = await importAssetFile(shell, api, dir, "image");
  } catch {
    return;
  }
  if (src === null || !(await customise(ops))) return;
  const [W, H] = sizeNow(ops);
  const layer = {
    type: "image",
    name: translate("Background"),
    src,
    x: 0,
    y: 0,
    w: W,
    h: H,
    fit: "cover",
    locked: true,
  };
  store.getState().edit(
    (draft) => {
      if (!Array.isArray(draft.gui.layers)) draft.gui.layers = [];
      draft.gui.layers.splice(0, 0, layer);
    },
    { live: true },
  );
  ops.added("$.gui.layers[0]");
}

/** Pastes the clipboard 12 units further on, which stays the clipboard's content. */
export async function pasteLayer(ops: LookOps): Promise<void> {
  const copied = layerClipboard.layer;
  if (!copied) return;
  const layer = deepCopy(copied);
  layer.x = (typeof layer.x === "number" ? layer.x : 0) + 12;
  layer.y = (typeof layer.y === "number" ? layer.y : 0) + 12;
  layerClipboard.layer = deepCopy(layer);
  if (!(await customise(ops))) return;
  addAtTop(ops, layer);
}
