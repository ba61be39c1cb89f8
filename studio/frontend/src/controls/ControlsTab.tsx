// The Controls tab: the plug-in's controls in a list on the left, the editor
// of the selected one on the right.
import { memo, useState, type DragEvent } from "react";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { controlsOf, type Control, type Json, type Project } from "../model/types";
import { EngineErrorBanner } from "../sound/canvas/EngineErrorBanner";
import { ControlEditor } from "./ControlEditor";
import { WidgetIcon } from "./icons";
import { useControlValue } from "./value";
import { dropIndex, dropSlot, moveControl, newControl, valueText, widgetOf } from "./model";
import "./controls.css";

/** The ids of the controls a modulator moves. */
function modulatedControls(project: Project): Set<string> {
  const modulations: Json[] = Array.isArray(project.modulations) ? project.modulations : [];
  return new Set(modulations.map((m) => String(m?.target)));
}

// A row follows its own control's value: a move of one control redraws one row.
const ControlRow = memo(function ControlRow({
  control,
  modulated,
  selected,
  index,
  onDragSlot,
}: {
  control: Control;
  modulated: boolean;
  selected: boolean;
  index: number;
  onDragSlot(slot: number | null): void;
}) {
  const { store } = useServices();
  const value = useControlValue(control);
  const idle = !Array.isArray(control.targets) || control.targets.length === 0;
  const over = (e: DragEvent<HTMLDivElement>) => {
    e.preventDefault();
    const r = e.currentTarget.getBoundingClientRect();
    onDragSlot(dropSlot(index, e.clientY < r.top + r.height / 2));
  };
  return (
    <div
      className={selected ? "control-row selected" : "control-row"}
      role="option"
      aria-selected={selected}
      draggable
      data-index={index}
      title={idle ? translate("Moves nothing yet") : undefined}
      onClick={() => store.getState().selectControl(control.id)}
      onDragStart={(e) => {
        e.dataTransfer.setData("text/x-control", String(index));
        e.dataTransfer.effectAllowed = "move";
      }}
      onDragOver={over}
    >
      <WidgetIcon kind={widgetOf(control)} />
      <span className="control-row-name">{control.name ?? control.id}</span>
      {idle && <span className="warn-dot" />}
      {modulated && <span className="mod-dot" title={translate("Moved by a modulator")} />}
      {control.visibleWhen && (
        <span className="eye" title={translate("Shown only in some cases")}>
          <svg
            width={14}
            height={14}
            viewBox="0 0 24 24"
            fill="none"
            stroke="currentColor"
            strokeWidth={1.8}
            aria-hidden="true"
          >
            <path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12zM12 9a3 3 0 1 0 .01 0" />
          </svg>
        </span>
      )}
      <span className="control-row-value">{valueText(control, value)}</span>
    </div>
  );
});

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
