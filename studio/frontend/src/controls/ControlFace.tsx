// A control drawn as its widget kind, turned by the user; the Presets tab
// draws its value faces with it too.
import { useMemo, useRef, type PointerEvent } from "react";
import type { Control } from "../model/types";
import { Knob, type KnobFollow } from "../sound/inspector/Knob";
import { taperPosition, taperValue, type Taper } from "../sound/inspector/taper";
import {
  controlRange,
  isStepped,
  optionIndex,
  optionsOf,
  startValue,
  valueText,
  widgetOf,
} from "./model";
import type { ValueFollow } from "./value";

export interface ControlFaceProps {
  control: Control;
  value: number;
  onChange(value: number): void;
  label?: string | undefined;
  size?: number | undefined;
  /** For a knob: the value's moves, which it then shows without being drawn again. */
  follow?: ValueFollow | undefined;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The value a number box reaches after dragging `dy` pixels up from `start`. */
export function numberDragValue(
  start: number,
  dy: number,
  low: number,
  high: number,
  fine: boolean,
): number {
  const perPixel = ((high - low) / 200) * (fine ? 0.2 : 1);
  return clamp(start + dy * perPixel, low, high);
}

/** The next option of a selector, back to the first after the last. */
export const nextOption = (value: number, low: number, high: number): number =>
  Math.round(value) >= high ? low : Math.round(value) + 1;

export function ControlFace({
  control,
  value,
  onChange,
  label,
  size = 86,
  follow,
}: ControlFaceProps) {
  const kind = widgetOf(control);
  const knobFollow = useMemo<KnobFollow | undefined>(
    () => follow && ((show) => follow((v) => show(v, valueText(control, v)))),
    [follow, control],
  );
  const [low, high] = controlRange(control);
  const start = startValue(control);
  const text = valueText(control, value);
  const taper = (control.taper ?? undefined) as Taper;
  const drag = useRef<{ y: number; value: number } | null>(null);

  if (kind === "knob" || kind === "rotary") {
    return (
      <div className="control-face" data-kind={kind}>
        <Knob
          value={value}
          min={low}
          max={high}
          defaultValue={start}
          display={text}
          label={label}
          size={label === undefined ? size : undefined}
          steps={isStepped(control) ? optionsOf(control).length - 1 : undefined}
          taper={isStepped(control) ? undefined : taper}
          follow={knobFollow}
          onChange={onChange}
        />
      </div>
    );
  }

  let widget;
  let repeatsValue = false;
  switch (kind) {
    case "slider":
      widget = (
        <input
          type="range"
          className="face-slider"
          aria-label={label ?? control.name ?? control.id}
          min={0}
          max={1}
          step={0.001}
          style={{ height: size }}
          value={clamp(taperPosition(value, low, high, taper), 0, 1)}
          onChange={(e) => onChange(taperValue(Number(e.target.value), low, high, taper))}
          onDoubleClick={() => onChange(start)}
        />
      );
      break;
    case "number": {
      repeatsValue = true;
      const down = (e: PointerEvent<HTMLDivElement>) => {
        e.currentTarget.setPointerCapture?.(e.pointerId);
        drag.current = { y: e.clientY, value };
      };
      const move = (e: PointerEvent<HTMLDivElement>) => {
        const from = drag.current;
        if (!from) return;
        onChange(numberDragValue(from.value, from.y - e.clientY, low, high, e.shiftKey));
      };
      widget = (
        <div
          className="face-number"
          role="spinbutton"
          aria-valuenow={value}
          aria-valuemin={low}
          aria-valuemax={high}
          aria-label={label ?? control.name ?? control.id}
          onPointerDown={down}
          onPointerMove={move}
          onPointerUp={() => (drag.current = null)}
          onPointerCancel={() => (drag.current = null)}
          onDoubleClick={() => onChange(start)}
        >
          {text}
        </div>
      );
      break;
    }
    case "button":
      widget = (
        <button
          className={value > low ? "face-button lit" : "face-button"}
          aria-pressed={value > low}
          onClick={() => onChange(value > low ? low : high)}
        >
          {control.name ?? control.id}
        </button>
      );
      break;
    case "momentary":
      widget = (
        <button
          className={value > low ? "face-button lit" : "face-button"}
          onPointerDown={(e) => {
            e.currentTarget.setPointerCapture?.(e.pointerId);
            onChange(high);
          }}
          onPointerUp={() => onChange(low)}
          onPointerCancel={() => onChange(low)}
        >
          {control.name ?? control.id}
        </button>
      );
      break;
    case "selector":
      widget = (
        <button
          className="face-selector"
          aria-label={label ?? control.name ?? control.id}
          onClick={() => onChange(nextOption(value, low, high))}
        >
          <span className="dots">
            {optionsOf(control).map((_, i) => (
              <span key={i} className={i === optionIndex(control, value) ? "dot on" : "dot"} />
            ))}
          </span>
        </button>
      );
      break;
    case "menu":
      repeatsValue = true;
      widget = (
        <select
          className="face-menu"
          aria-label={label ?? control.name ?? control.id}
          value={optionIndex(control, value)}
          onChange={(e) => onChange(low + Number(e.target.value))}
        >
          {optionsOf(control).map((option, i) => (
            <option key={i} value={i}>
              {option}
            </option>
          ))}
        </select>
      );
      break;
    default:
      repeatsValue = true;
      widget = (
        <div
          className="face-segmented"
          role="group"
          aria-label={label ?? control.name ?? control.id}
        >
          {optionsOf(control).map((option, i) => (
            <button
              key={i}
              className={i === optionIndex(control, value) ? "lit" : ""}
              aria-pressed={i === optionIndex(control, value)}
              onClick={() => onChange(low + i)}
            >
              {option}
            </button>
          ))}
        </div>
      );
  }
  return (
    <div className="control-face" data-kind={kind}>
      {widget}
      {label !== undefined && <div className="face-label">{label}</div>}
      {!repeatsValue && <div className="face-value">{text}</div>}
    </div>
  );
}
