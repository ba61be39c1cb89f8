// The tempo-sync box of a block with a time, a sync switch and a note value:
// it says how the plug-in switches them, or offers to set that up.
import { translate } from "../../i18n/language";
import { catalogueEntry } from "../../model/catalogue";
import { addLayer } from "../../model/gui/edit";
import { controlCellGroup } from "../../model/gui/templates";
import type { Layer } from "../../model/gui/paths";
import { memo } from "react";
import { nodesOf, type ModuleDescriptor, type Project } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import {
  addTempoSync,
  hasTempoSettings,
  tempoCellPosition,
  tempoControls,
  tempoSyncOnPlugin,
} from "./tempo";

/**
 * What the box shows for a block, as one comparable value: null for none,
 * "offer" for the button, else the names of the time and note controls.
 */
function tempoView(
  project: Project | null,
  modules: readonly ModuleDescriptor[],
  block: string,
): string | null {
  if (project === null) return null;
  const node = nodesOf(project).find((n) => n?.id === block);
  const descriptor = node ? catalogueEntry(modules, node.type) : undefined;
  if (!descriptor || !hasTempoSettings(descriptor)) return null;
  if (!tempoSyncOnPlugin(project, block)) return "offer";
  const found = tempoControls(project, block);
  return JSON.stringify([
    found?.time.name ?? found?.time.id ?? "",
    found?.division.name ?? found?.division.id ?? "",
  ]);
}

// Drawn again only when what it shows changes, not on every edit of the project.
export const TempoSyncBox = memo(function TempoSyncBox({ block }: { block: string }) {
  const { api, store } = useServices();
  const view = useStudio((s) => tempoView(s.project, s.modules, block));
  if (view === null) return null;

  if (view !== "offer") {
    const [time, note] = JSON.parse(view) as [string, string];
    return (
      <div className="tempo-sync on">
        <p className="hint">
          {translate("Tempo sync is on the plugin: Sync switches “{time}” and “{note}”.", {
            time,
            note,
          })}
        </p>
      </div>
    );
  }

  const add = async () => {
    const { project, modules } = store.getState();
    const type = nodesOf(project ?? {}).find((n) => n?.id === block)?.type;
    const descriptor = catalogueEntry(modules, String(type));
    if (!descriptor) return;
    let ids: string[] = [];
    store.getState().edit((draft) => {
      ids = addTempoSync(draft, block, descriptor, {
        time: translate("Time"),
        sync: translate("Sync"),
        note: translate("Note value"),
        off: translate("Off"),
        on: translate("On"),
      });
    });
    const { project: after, dir } = store.getState();
    if (after === null || dir === null || ids.length === 0 || !Array.isArray(after.gui?.layers))
      return;
    const timeId = ids.length > 0 ? (tempoControls(after, block)?.time.id ?? "") : "";
    const cells: Layer[] = [];
    for (const [k, id] of ids.entries()) {
      const [x, y] = tempoCellPosition(after.gui, timeId, k);
      const cell = await controlCellGroup(api, after, dir, id, x, y);
      if (cell) cells.push(cell);
    }
    if (cells.length === 0) return;
    store.getState().edit(
      (draft) => {
        if (!Array.isArray(draft.gui?.layers)) return;
        for (const cell of cells) addLayer(draft.gui, cell);
      },
      { live: true },
    );
  };

  return (
    <div className="tempo-sync">
      <button className="wide" onClick={() => void add()}>
        {"♩ "}
        {translate("Add tempo sync to the plugin")}
      </button>
      <p className="hint">
        {translate(
          "A Sync button switches the time knob between milliseconds and note values, in the same place.",
        )}
      </p>
    </div>
  );
});
