// The answer of the page to what the plug-in's interface asks in Try mode: a
// control's choices, the preset menu, and the form that saves a preset.
import { useState } from "react";
import { useServices } from "../../frame/context";
import { translate } from "../../i18n/language";
import { NAME_MAX } from "../../model/ids";
import { uniquePresetName } from "../../model/presets";
import { controlsOf, isObject, type Json } from "../../model/types";

export interface GuiRequest {
  type?: string;
  box?: number[] | { x: number; y: number; w: number; h: number };
  param?: string;
  labels?: string[];
  current?: number | string;
  presets?: { name: string; category?: string }[];
}

function boxOf(request: GuiRequest): { x: number; y: number; h: number } {
  const b = request.box;
  if (Array.isArray(b)) return { x: b[0] ?? 0, y: b[1] ?? 0, h: b[3] ?? 0 };
  if (isObject(b)) return { x: b.x ?? 0, y: b.y ?? 0, h: b.h ?? 0 };
  return { x: 0, y: 0, h: 0 };
}

export function GuiRequestPopup(props: { request: GuiRequest; zoom: number; onClose: () => void }) {
  const { request, zoom, onClose } = props;
  const { store, api } = useServices();
  const [saving, setSaving] = useState(request.type !== "choice" && request.type !== "menu");
  const [name, setName] = useState(() =>
    uniquePresetName(store.getState().project ?? {}, translate("New preset")),
  );
  const [failure, setFailure] = useState<string | null>(null);
  const box = boxOf(request);
  const place = { left: box.x * zoom, top: (box.y + box.h) * zoom + 4 };

  const save = async () => {
    const trimmed = name.trim();
    const project = store.getState().project;
    if (trimmed === "" || !project) return;
    let values: Record<string, number>;
    try {
      values = await api.getParams(controlsOf(project).map((c) => c.id));
    } catch (error) {
      // Nothing is added: a preset without values would stand for the start values.
      setFailure(String(error));
      return;
    }
    store.getState().edit((draft) => {
      if (!Array.isArray(draft.presets)) draft.presets = [];
      draft.presets.push({ name: trimmed, values });
    });
    onClose();
  };

  let body: Json;
  if (saving) {
    body = (
      <form
        className="gui-save-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <h4>{translate("Save preset")}</h4>
        <input
          type="text"
          autoFocus
          maxLength={NAME_MAX}
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape") onClose();
          }}
        />
        {failure !== null && <p className="warning">{failure}</p>}
        <div className="buttons">
          <button type="button" onClick={onClose}>
            {translate("Cancel")}
          </button>
          <button type="submit" className="primary">
            {translate("Save")}
          </button>
        </div>
      </form>
    );
  } else if (request.type === "choice") {
    body = (
      <ul className="gui-menu">
        {(request.labels ?? []).map((label, index) => (
          <li key={index}>
            <button
              onClick={() => {
                if (request.param) store.getState().setParamValue(request.param, index);
                onClose();
              }}
            >
              {index === request.current ? `✓ ${label}` : label}
            </button>
          </li>
        ))}
      </ul>
    );
  } else {
    const presets = request.presets ?? [];
    const categories: string[] = [];
    for (const p of presets) {
      const c = p.category ?? "";
      if (!categories.includes(c)) categories.push(c);
    }
    body = (
      <ul className="gui-menu">
        {presets.length === 0 && <li className="hint">{translate("No presets yet")}</li>}
        {categories.map((category) => (
          <li key={category}>
            {category !== "" && <h5>{category}</h5>}
            <ul>
              {presets.map((preset, index) =>
                (preset.category ?? "") === category ? (
                  <li key={index}>
                    <button
                      onClick={() => {
                        void api
                          .guiPresetLoad(index)
                          .then(() => store.getState().syncParams())
                          .catch(() => undefined);
                        onClose();
                      }}
                    >
                      {index === request.current || preset.name === request.current
                        ? `✓ ${preset.name}`
                        : preset.name}
                    </button>
                  </li>
                ) : null,
              )}
            </ul>
          </li>
        ))}
        <li className="separator" />
        <li>
          <button onClick={() => setSaving(true)}>{translate("Save as a new preset…")}</button>
          <p className="hint">
            {translate("In Studio, saving adds a factory preset to your plugin.")}
          </p>
        </li>
      </ul>
    );
  }
  return (
    <>
      <div className="gui-popup-back" onPointerDown={onClose} />
      <div className="gui-popup" style={place}>
        {body}
      </div>
    </>
  );
}
