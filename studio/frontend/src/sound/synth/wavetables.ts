// Importing a wavetable into a wavetable oscillator: the file is copied into
// the project and takes one of the four user table places.
import type { BackendApi } from "../../bridge/api";
import type { Shell } from "../../bridge/shell";
import { translate } from "../../i18n/language";
import type { Json } from "../../model/types";
import type { StudioStore } from "../../store/studio";
import { editSynthNode } from "./edit";

export const MAX_WAVETABLES = 4;

/** Puts `file` into the node's tables (the fourth is replaced when full) and selects it on oscillator k. */
export function placeWavetable(node: Json, k: number, file: string): void {
  if (typeof node.data !== "object" || node.data === null) node.data = {};
  if (!Array.isArray(node.data.wavetables)) node.data.wavetables = [];
  const tables: Json[] = node.data.wavetables;
  const at = Math.min(tables.length, MAX_WAVETABLES - 1);
  tables[at] = file;
  node.params[`osc${k}.table`] = `user${at + 1}`;
}

/** Answers the import's error text, or null when it worked or was cancelled. */
export async function importWavetable(
  services: {
    api: Pick<BackendApi, "importSample">;
    shell: Pick<Shell, "open">;
    store: StudioStore;
  },
  node: string,
  k: number,
): Promise<string | null> {
  const dir = services.store.getState().dir;
  if (dir === null) return null;
  const chosen = await services.shell.open({
    title: translate("Import a wavetable"),
    multiple: false,
    filters: [{ name: translate("Audio"), extensions: ["wav", "aif", "aiff"] }],
  });
  const source = Array.isArray(chosen) ? chosen[0] : chosen;
  if (!source) return null;
  try {
    const { file } = await services.api.importSample(dir, source);
    editSynthNode(services.store, node, (block) => placeWavetable(block, k, file));
    return null;
  } catch (error) {
    return String(error);
  }
}
