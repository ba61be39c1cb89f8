// The Presets tab: the plug-in's factory presets in a list, captured from
// the sound the studio plays, and the editor of the one shown.
import { useState } from "react";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { addPreset, capture as captureSound, presetsOf } from "./model";
import { PresetEditor } from "./PresetEditor";
import "../controls/controls.css";

export function PresetsTab() {
  const { store, api } = useServices();
  const project = useStudio((s) => s.project);
  const [selected, setSelected] = useState(0);
  const [failure, setFailure] = useState<string | null>(null);
  if (project === null) return null;
  const presets = presetsOf(project);
  const shown = Math.min(selected, presets.length - 1);

  /** The sound now, or null after showing why it could not be read. */
  const capture = async (): Promise<Record<string, number> | null> => {
    const now = store.getState().project;
    if (now === null) return null;
    const answer = await captureSound(api, now);
    if ("error" in answer) {
      setFailure(answer.error);
      return null;
    }
    setFailure(null);
    return answer.values;
  };

  const create = async () => {
    const values = await capture();
    if (values === null) return;
    let index = 0;
    store.getState().edit((draft) => {
      index = addPreset(draft, translate("New preset"), values);
    });
    setSelected(index);
  };
  const newButton = (
    <button className="add-preset" onClick={() => void create()}>
      {"+ "}
      {translate("New preset from the current sound")}
    </button>
  );

  return (
    <div className="presets-tab">
      <aside className="presets-list">
        <h2>{translate("Factory presets")}</h2>
        <div role="listbox" aria-label={translate("Factory presets")}>
          {presets.map((preset, i) => (
            <div
              key={i}
              role="option"
              aria-selected={i === shown}
              className={i === shown ? "preset-row selected" : "preset-row"}
              onClick={() => setSelected(i)}
            >
              <span aria-hidden="true">♫</span>
              <span className="preset-row-name">
                {String(preset?.name ?? "")}
                {typeof preset?.category === "string" && preset.category !== "" && (
                  <small className="preset-row-category">{preset.category}</small>
                )}
              </span>
            </div>
          ))}
        </div>
        {newButton}
        <p className="hint">
          {translate(
            "Set the controls the way you like (Controls tab, or Try it in Look), then save them as a preset.",
          )}
        </p>
      </aside>
      <main className="presets-main">
        {failure !== null && (
          <p className="capture-error" role="alert">
            {translate("The current sound could not be read: {error}", { error: failure })}
          </p>
        )}
        {shown >= 0 ? (
          <PresetEditor
            key={shown}
            preset={presets[shown]}
            index={shown}
            count={presets.length}
            select={setSelected}
            capture={capture}
          />
        ) : (
          <div className="empty">
            <h2>{translate("No presets yet")}</h2>
            <p>
              {translate(
                "Presets are ready-made settings your users pick from a menu in the plugin.",
              )}
            </p>
            {newButton}
          </div>
        )}
        <div className="card">
          <h3>{translate("In the plugin")}</h3>
          <p>
            {translate(
              "People using your plugin choose these presets from the preset menu, step through them with the arrows and save their own (kept on their computer).",
            )}
          </p>
          <p>
            {translate(
              "The automatic interface shows the preset bar by itself. On a custom interface, add it from the Look tab: Add → Presets.",
            )}{" "}
            <button className="link" onClick={() => store.getState().setTab("look")}>
              {translate("Look")}
            </button>
          </p>
        </div>
      </main>
    </div>
  );
}
