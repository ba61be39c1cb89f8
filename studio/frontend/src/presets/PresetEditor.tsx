// The editor of one preset: its name and category, listening, capturing,
// the list moves, and its values drawn with the controls' faces.
import { memo } from "react";
import { useShallow } from "zustand/react/shallow";
import { ControlFace } from "../controls/ControlFace";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { NAME_MAX } from "../model/ids";
import { controlsOf, isObject, type Control, type Json, type Project } from "../model/types";
import type { EditOptions } from "../store/studio";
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
  index: number;
  count: number;
  select(index: number): void;
  capture(): Promise<Record<string, number> | null>;
}

type Store = ReturnType<typeof useServices>["store"];

const presetAt = (project: Project | null, index: number): Json =>
  project === null ? undefined : presetsOf(project)[index];

/** One edit of the preset at `index`. */
function editPreset(store: Store, index: number, fn: (p: Json) => void, options?: EditOptions) {
  store.getState().edit((draft) => {
    const p = presetsOf(draft)[index];
    if (isObject(p)) fn(p);
  }, options);
}

/** One control's value in the preset: drawn again only when that value changes. */
const PresetValue = memo(function PresetValue({
  index,
  control,
}: {
  index: number;
  control: Control;
}) {
  const { store } = useServices();
  const value = useStudio((s) => presetValue(presetAt(s.project, index), control));
  const set = useStudio((s) => {
    const values = presetAt(s.project, index)?.values;
    return isObject(values) && typeof values[control.id] === "number";
  });
  return (
    <div
      className={set ? "preset-value" : "preset-value unset"}
      title={set ? undefined : translate("Not set in this preset: the control's starting value")}
    >
      <ControlFace
        control={control}
        value={value}
        size={56}
        label={control.name ?? control.id}
        onChange={(v) => {
          editPreset(
            store,
            index,
            (p) => {
              if (!isObject(p.values)) p.values = {};
              p.values[control.id] = v;
            },
            // Heard at once: the value goes to the engine in the same update.
            {
              live: true,
              coalesce: `preset${index}.${control.id}`,
              param: { id: control.id, value: v },
            },
          );
        }}
      />
    </div>
  );
});

/** The preset's values, drawn with the controls' faces. */
const PresetValues = memo(function PresetValues({ index }: { index: number }) {
  const controls = useStudio((s) => (s.project ? controlsOf(s.project) : NO_CONTROLS));
  return (
    <div className="card">
      <h3>{translate("Values")}</h3>
      <p className="hint">
        {translate("Turning a knob here changes the preset and lets you hear it.")}
      </p>
      {controls.length === 0 ? (
        <p className="hint">{translate("Add controls first (Controls tab).")}</p>
      ) : (
        <div className="preset-values">
          {controls.map((control) => (
            <PresetValue key={control.id} index={index} control={control} />
          ))}
        </div>
      )}
    </div>
  );
});

const NO_CONTROLS: Control[] = [];

export function PresetEditor({ index, count, select, capture }: PresetEditorProps) {
  const { store, shell } = useServices();
  // The head shows the name and category; the values draw themselves.
  const name = useStudio((s) => String(presetAt(s.project, index)?.name ?? ""));
  const category = useStudio((s) => {
    const c = presetAt(s.project, index)?.category;
    return typeof c === "string" ? c : "";
  });
  const known = useStudio(useShallow((s) => (s.project ? categories(s.project) : [])));
  const live = { live: true };
  const suggestions = `preset-categories-${index}`;

  const listen = () => {
    const project = store.getState().project;
    if (project === null) return;
    const preset = presetAt(project, index);
    for (const control of controlsOf(project))
      store.getState().setParamValue(control.id, presetValue(preset, control));
  };
  const update = async () => {
    const values = await capture();
    if (values !== null)
      editPreset(
        store,
        index,
        (p) => {
          p.values = values;
        },
        live,
      );
  };
  const remove = async () => {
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
            maxLength={NAME_MAX}
            value={name}
            onChange={(e) =>
              editPreset(
                store,
                index,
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
            value={category}
            onChange={(e) =>
              editPreset(
                store,
                index,
                (p) => {
                  if (e.target.value === "") delete p.category;
                  else p.category = e.target.value;
                },
                { live: true, coalesce: `preset${index}.cat` },
              )
            }
          />
          <datalist id={suggestions}>
            {known.map((c) => (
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
      <PresetValues index={index} />
    </div>
  );
}
