// The editor of one preset: its name and category, listening, capturing,
// the list moves, and its values drawn with the controls' faces.
import { ControlFace } from "../controls/ControlFace";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { controlsOf, isObject, type Json, type Project } from "../model/types";
import {
  categories,
  deletePreset,
  duplicatePreset,
  movePreset,
  presetValue,
  presetsOf,
  startFromPreset,
} from "./model";

export interface PresetEditorProps {
  preset: Json;
  index: number;
  count: number;
  select(index: number): void;
  capture(): Promise<Record<string, number> | null>;
}

export function PresetEditor({ preset, index, count, select, capture }: PresetEditorProps) {
  const { store, shell } = useServices();
  const project = useStudio((s) => s.project) as Project;
  const controls = controlsOf(project);
  const live = { live: true };
  const editPreset = (fn: (p: Json) => void, options?: { coalesce?: string; live?: boolean }) =>
    store.getState().edit((draft) => {
      const p = presetsOf(draft)[index];
      if (isObject(p)) fn(p);
    }, options);
  const suggestions = `preset-categories-${index}`;

  const listen = () => {
    for (const control of controls)
      store.getState().setParamValue(control.id, presetValue(preset, control));
  };
  const update = async () => {
    const values = await capture();
    if (values !== null)
      editPreset((p) => {
        p.values = values;
      }, live);
  };
  const remove = async () => {
    const name = String(preset?.name ?? "");
    const yes = await shell
      .ask(translate("Delete the preset “{name}”?", { name }), { kind: "warning" })
      .catch(() => false);
    if (!yes) return;
    store.getState().edit((draft) => deletePreset(draft, index), live);
    select(Math.max(0, index - 1));
  };

  return (
    <div className="preset-editor">
      <div className="card">
        <label>
          <span className="field-label">{translate("Name")}</span>
          <input
            aria-label={translate("Name")}
            value={String(preset?.name ?? "")}
            onChange={(e) =>
              editPreset(
                (p) => {
                  p.name = e.target.value;
                },
                { live: true, coalesce: `preset${index}.name` },
              )
            }
          />
        </label>
        <label>
          <span className="field-label">{translate("Category (optional)")}</span>
          <input
            aria-label={translate("Category (optional)")}
            placeholder={translate("e.g. Vocals")}
            list={suggestions}
            value={typeof preset?.category === "string" ? preset.category : ""}
            onChange={(e) =>
              editPreset(
                (p) => {
                  if (e.target.value === "") delete p.category;
                  else p.category = e.target.value;
                },
                { live: true, coalesce: `preset${index}.cat` },
              )
            }
          />
          <datalist id={suggestions}>
            {categories(project).map((c) => (
              <option key={c} value={c} />
            ))}
          </datalist>
        </label>
        <div className="preset-actions">
          <button onClick={listen}>
            {"▶ "}
            {translate("Listen")}
          </button>
          <button onClick={() => void update()}>
            {translate("Update with the current sound")}
          </button>
          <button
            title={translate("The plugin starts with these values when it is added to a track")}
            onClick={() => store.getState().edit((draft) => startFromPreset(draft, index))}
          >
            {translate("Use as the plugin's starting values")}
          </button>
          <button
            onClick={() => {
              store.getState().edit((draft) => duplicatePreset(draft, index), live);
              select(index + 1);
            }}
          >
            {translate("Duplicate")}
          </button>
          <button
            title={translate("Move up")}
            aria-label={translate("Move up")}
            disabled={index === 0}
            onClick={() => {
              store.getState().edit((draft) => movePreset(draft, index, index - 1), live);
              select(index - 1);
            }}
          >
            ↑
          </button>
          <button
            title={translate("Move down")}
            aria-label={translate("Move down")}
            disabled={index >= count - 1}
            onClick={() => {
              store.getState().edit((draft) => movePreset(draft, index, index + 1), live);
              select(index + 1);
            }}
          >
            ↓
          </button>
          <button className="danger" onClick={() => void remove()}>
            {translate("Delete")}
          </button>
        </div>
      </div>
      <div className="card">
        <h3>{translate("Values")}</h3>
        <p className="hint">
          {translate("Turning a knob here changes the preset and lets you hear it.")}
        </p>
        {controls.length === 0 ? (
          <p className="hint">{translate("Add controls first (Controls tab).")}</p>
        ) : (
          <div className="preset-values">
            {controls.map((control) => {
              const set = isObject(preset?.values) && typeof preset.values[control.id] === "number";
              return (
                <div
                  key={control.id}
                  className={set ? "preset-value" : "preset-value unset"}
                  title={
                    set
                      ? undefined
                      : translate("Not set in this preset: the control's starting value")
                  }
                >
                  <ControlFace
                    control={control}
                    value={presetValue(preset, control)}
                    size={56}
                    label={control.name ?? control.id}
                    onChange={(v) => {
                      editPreset(
                        (p) => {
                          if (!isObject(p.values)) p.values = {};
                          p.values[control.id] = v;
                        },
                        { live: true, coalesce: `preset${index}.${control.id}` },
                      );
                      store.getState().setParamValue(control.id, v);
                    }}
                  />
                </div>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
