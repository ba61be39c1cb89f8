// The range bar of a continuous control: a fill to the current value, a mark
// there and a handle at the start value; under it the two ends, editable.
// A move of the value draws the fill and the mark, not the handle and ends.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { translate } from "../i18n/language";
import type { Control } from "../model/types";
import { taperPosition, taperValue, type Taper } from "../sound/inspector/taper";
import { controlRange, startValue, valueText } from "./model";
import { useControlValueEffect } from "./value";

const percent = (control: Control, value: number): number => {
  const [low, high] = controlRange(control);
  const p = taperPosition(value, low, high, (control.taper ?? undefined) as Taper) * 100;
  return Math.min(100, Math.max(0, Number.isFinite(p) ? p : 0));
};

/** The start value at a fraction of the bar: through the taper, rounded, in range. */
export function startAt(control: Control, fraction: number): number {
  const [low, high] = controlRange(control);
  const raw = taperValue(fraction, low, high, (control.taper ?? undefined) as Taper);
  const decimals = typeof control.decimals === "number" ? control.decimals : 2;
  const f = Math.pow(10, decimals);
  return Math.min(high, Math.max(low, Math.round(raw * f) / f));
}

/** Follows the pointer over the whole window until it is released. */
export function followPointer(onMove: (e: PointerEvent) => void): void {
  const up = () => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", up);
    window.removeEventListener("pointercancel", up);
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", up);
}

export function EditableNumber({
  text,
  raw,
  title,
  onCommit,
}: {
  text: string;
  raw: number;
  title: string;
  onCommit(value: number): void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  if (draft === null)
    return (
      <button
        className="editable-number"
        title={translate(title)}
        onClick={() => setDraft(String(raw))}
      >
        {text}
      </button>
    );
  const commit = () => {
    const value = Number(draft);
    if (draft.trim() !== "" && Number.isFinite(value)) onCommit(value);
    setDraft(null);
  };
  return (
    <input
      className="editable-number"
      aria-label={translate(title)}
      autoFocus
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") commit();
        if (e.key === "Escape") setDraft(null);
      }}
    />
  );
}

/**
 * The fill to the value now and its mark: the one part of the bar that follows
 * every move. Both slide along the bar by a transform, which lays out nothing:
 * the fill from beyond the bar's left end, where its clip hides it.
 */
function RangeNow({ control }: { control: Control }) {
  const fill = useRef<HTMLDivElement>(null);
  const mark = useRef<HTMLDivElement>(null);
  useControlValueEffect(control, (value) => {
    const now = `translateX(${percent(control, value)}%)`;
    fill.current?.style.setProperty("transform", now);
    mark.current?.style.setProperty("transform", now);
  });
  return (
    <>
      <div className="range-fill-clip">
        <div ref={fill} className="range-fill" />
      </div>
      <div className="range-rail">
        <div ref={mark} className="range-now" />
      </div>
    </>
  );
}

export function RangeScale({
  control,
  onStart,
  onEnds,
}: {
  control: Control;
  onStart(value: number): void;
  onEnds(field: "min" | "max", value: number): void;
}) {
  const [low, high] = controlRange(control);
  const press = (e: ReactPointerEvent<HTMLDivElement>) => {
    const bar = e.currentTarget.parentElement?.getBoundingClientRect();
    if (!bar || bar.width <= 0) return;
    e.preventDefault();
    followPointer((m) => onStart(startAt(control, (m.clientX - bar.left) / bar.width)));
  };
  return (
    <div className="range-scale">
      <div className="range-bar">
        <RangeNow control={control} />
        <div
          className="range-handle"
          role="slider"
          aria-valuenow={startValue(control)}
          aria-valuemin={low}
          aria-valuemax={high}
          title={translate("Drag: where it starts")}
          style={{ left: `${percent(control, startValue(control))}%` }}
          onPointerDown={press}
        />
      </div>
      <div className="range-ends">
        <EditableNumber
          text={valueText(control, low)}
          raw={control.min ?? 0}
          title="Lowest"
          onCommit={(v) => onEnds("min", v)}
        />
        <EditableNumber
          text={valueText(control, high)}
          raw={control.max ?? 1}
          title="Highest"
          onCommit={(v) => onEnds("max", v)}
        />
      </div>
    </div>
  );
}
