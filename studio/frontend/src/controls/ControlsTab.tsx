// The Controls tab: the plug-in's controls in a list on the left, the editor
// of the selected one on the right.
import { useState, type DragEvent } from "react";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { controlsOf, type Json, type Project } from "../model/types";
import { EngineErrorBanner } from "../sound/canvas/EngineErrorBanner";
import { ControlEditor } from "./ControlEditor";
import { ControlRow } from "./ControlRow";
import { dropIndex, moveControl, newControl } from "./model";
import "./controls.css";

/** The ids of the controls a modulator moves. */
function modulatedControls(project: Project): Set<string> {
  const modulations: Json[] = Array.isArray(project.modulations) ? project.modulations : [];
  return new Set(modulations.map((m) => String(m?.target)));
}

export function ControlsTab() {
  const { store } = useServices();
  const project = useStudio((s) => s.project);
  const selected = useStudio((s) => s.selectedControl);
  const engineError = useStudio((s) => s.engineError);
  const [slot, setSlot] = useState<number | null>(null);
  if (project === null) return null;
  const controls = controlsOf(project);
  const control = controls.find((c) => c.id === selected);
  const modulated = modulatedControls(project);

  const add = () => {
    let id = "";
    store.getState().edit((draft) => {
      const fresh = newControl(draft);
      id = fresh.id;
      if (!Array.isArray(draft.parameters)) draft.parameters = [];
      draft.parameters.push(fresh);
    });
    store.getState().selectControl(id);
  };

  const drop = (e: DragEvent<HTMLDivElement>) => {
    e.preventDefault();
    const from = Number(e.dataTransfer.getData("text/x-control"));
    const at = slot;
    setSlot(null);
    if (at === null || !Number.isInteger(from)) return;
    const to = dropIndex(from, at);
    if (to === null) return;
    store.getState().edit((draft) => moveControl(draft, from, to));
  };

  return (
    <div className="controls-tab">
      <aside className="controls-list">
        <h2>{translate("Controls")}</h2>
        <div
          role="listbox"
          aria-label={translate("Controls")}
          onDrop={drop}
          onDragOver={(e) => e.preventDefault()}
          onDragLeave={(e) => {
            if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setSlot(null);
          }}
        >
          {controls.map((c, i) => (
            <div key={c.id} className="control-slot">
              {slot === i && <div className="drop-mark" />}
              <ControlRow
                control={c}
                modulated={modulated.has(c.id)}
                selected={c.id === selected}
                index={i}
                onDragSlot={setSlot}
              />
            </div>
          ))}
          {slot === controls.length && controls.length > 0 && <div className="drop-mark" />}
        </div>
        <button className="add-control" onClick={add}>
          {"+ "}
          {translate("Add control")}
        </button>
      </aside>
      <main className="controls-main">
        <EngineErrorBanner error={engineError} />
        {control ? (
          <ControlEditor key={control.id} control={control} />
        ) : (
          <div className="empty">
            <h2>{translate("Controls")}</h2>
            <p>{translate("Add a control to get started.")}</p>
          </div>
        )}
      </main>
    </div>
  );
}
