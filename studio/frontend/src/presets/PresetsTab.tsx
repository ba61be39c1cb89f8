// The Presets tab: the plug-in's factory presets in a list, captured from
// the sound the studio plays, and the editor of the one shown.
import { memo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import type { Json } from "../model/types";
import { addPreset, capture as captureSound, presetsOf } from "./model";
import { PresetEditor } from "./PresetEditor";
import "../controls/controls.css";

const categoryOf = (preset: Json): string =>
  typeof preset?.category === "string" ? preset.category : "";

const PresetRow = memo(function PresetRow({
  index,
  name,
  category,
  selected,
  select,
}: {
  index: number;
  name: string;
  category: string;
  selected: boolean;
  select(index: number): void;
}) {
  return (
    <div
      role="option"
      aria-selected={selected}
      className={selected ? "preset-row selected" : "preset-row"}
      onClick={() => select(index)}
    >
      <span aria-hidden="true">♫</span>
      <span className="preset-row-name">
        {name}
        {category !== "" && <small className="preset-row-category">{category}</small>}
      </span>
    </div>
  );
});

export function PresetsTab() {
  const { store, api } = useServices();
  const open = useStudio((s) => s.project !== null);
  // What the list shows of the presets: a change of a preset's values draws none of it.
  const names = useStudio(
    useShallow((s) => (s.project ? presetsOf(s.project) : []).map((p) => String(p?.name ?? ""))),
  );
  const kinds = useStudio(
    useShallow((s) => (s.project ? presetsOf(s.project) : []).map(categoryOf)),
  );
  const [selected, setSelected] = useState(0);
  const [failure, setFailure] = useState<string | null>(null);
  if (!open) return null;
  const shown = Math.min(selected, names.length - 1);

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
          {names.map((name, i) => (
            <PresetRow
              key={i}
              index={i}
              name={name}
              category={kinds[i] ?? ""}
              selected={i === shown}
              select={setSelected}
            />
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
            index={shown}
            count={names.length}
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
