// One row of the Controls tab's list: the control's icon, name, dots and its
// value now.
import { memo, useRef, type DragEvent } from "react";
import { useServices } from "../frame/context";
import { rowKeys } from "../frame/rowKeys";
import { translate } from "../i18n/language";
import type { Control } from "../model/types";
import { WidgetIcon } from "./icons";
import { dropSlot, valueText, widgetOf } from "./model";
import { useControlValueEffect, writeText } from "./value";

/** The row's value text: the one part of the row that follows every move, written without drawing the row. */
function RowValue({ control }: { control: Control }) {
  const text = useRef<HTMLSpanElement>(null);
  useControlValueEffect(control, (value) => writeText(text.current, valueText(control, value)));
  return <span ref={text} className="control-row-value" />;
}

// A move of one control draws its row's value text, not the row.
export const ControlRow = memo(function ControlRow({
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
      tabIndex={0}
      onKeyDown={(e) => rowKeys(e, () => store.getState().selectControl(control.id))}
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
      <RowValue control={control} />
    </div>
  );
});
