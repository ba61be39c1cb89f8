// The knob: a 270-degree dial drawn in SVG, turned by dragging up and down
// (180 px for the whole travel, 900 px with Shift), by the wheel, and reset by
// a double-click. Values pass through the taper maps, so a logarithmic knob
// moves by equal ratios.
import {
  useEffect,
  useLayoutEffect,
  useReducer,
  useRef,
  type KeyboardEvent,
  type PointerEvent,
} from "react";
import { taperPosition, taperValue, type Taper } from "./taper";

export interface KnobMod {
  amount: number;
  color: string;
}

export interface KnobProps {
  value: number;
  min: number;
  max: number;
  size?: number | undefined;
  disabled?: boolean | undefined;
  color?: string | undefined;
  log?: boolean | undefined;
  taper?: Taper | undefined;
  steps?: number | undefined;
  mods?: readonly KnobMod[] | undefined;
  label?: string | undefined;
  display?: string | undefined;
  defaultValue?: number | undefined;
  onChange(value: number): void;
  onEnd?: (() => void) | undefined;
  /**
   * A value that moves often, followed without drawing the knob's parent
   * again: `follow(show)` calls `show` with each new value and its display
   * text and answers the function that stops it. `value` and `display` are
   * then the ones at the parent's drawing.
   */
  follow?: KnobFollow | undefined;
}

export type KnobFollow = (show: (value: number, display: string | undefined) => void) => () => void;

const TRACK = "#34373e";
const BODY = "#2a2d33";
const BODY_LINE = "#3e424a";
const POINTER = "#ecedef";
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The keys a focused knob takes: steps up or down, or an end. */
const KNOB_KEYS: Record<string, number | "home" | "end"> = {
  ArrowUp: 1,
  ArrowRight: 1,
  ArrowDown: -1,
  ArrowLeft: -1,
  PageUp: 10,
  PageDown: -10,
  Home: "home",
  End: "end",
};

/** Degrees from the top, clockwise, of a position on the travel. */
export const knobAngle = (position: number) => -135 + 270 * position;

function point(c: number, r: number, degrees: number): [number, number] {
  const a = (degrees * Math.PI) / 180;
  return [c + r * Math.sin(a), c - r * Math.cos(a)];
}

/** An SVG arc around (c, c) from one angle to a larger one. */
export function arcPath(c: number, r: number, from: number, to: number): string {
  const [x0, y0] = point(c, r, from);
  const [x1, y1] = point(c, r, to);
  const large = to - from > 180 ? 1 : 0;
  const f = (n: number) => n.toFixed(2);
  return `M${f(x0)} ${f(y0)}A${f(r)} ${f(r)} 0 ${large} 1 ${f(x1)} ${f(y1)}`;
}

/** The taper a knob uses: "log" when flagged logarithmic, else the one given. */
export const knobTaper = (log: boolean | undefined, taper: Taper): Taper => (log ? "log" : taper);

/** What of a knob's drawing follows its value: the position, the value arc and the pointer. */
function knobShape(props: KnobProps, value: number) {
  const { min, max, size = 52, mods = [] } = props;
  const taper = knobTaper(props.log, props.taper);
  const u = taperPosition(value, min, max, taper);
  const d = min < 0 && max > 0 && taper !== "log" ? taperPosition(0, min, max) : 0;
  const c = size / 2;
  const m = size / 2 - 3;
  const h = m - 6 - (mods.length > 0 ? 3 : 0);
  const arc =
    Math.abs(u - d) > 0.002
      ? arcPath(c, m, knobAngle(Math.min(d, u)), knobAngle(Math.max(d, u)))
      : null;
  const [x1, y1] = point(c, 0.35 * h, knobAngle(u));
  const [x2, y2] = point(c, h - 2.5, knobAngle(u));
  return { u, c, m, h, arc, pointer: { x1, y1, x2, y2 } };
}

export function Knob(props: KnobProps) {
  const {
    min,
    max,
    size = 52,
    disabled = false,
    color = "var(--accent)",
    mods = [],
    label,
  } = props;
  // Handlers read the latest props through a ref: one drag spans many drawings.
  const latest = useRef(props);
  latest.current = props;
  // The value shown: the parent's at its drawing, then each one followed.
  const shown = useRef({ value: props.value, display: props.display, from: props });
  if (shown.current.from !== props)
    shown.current = { value: props.value, display: props.display, from: props };
  const { value, display } = shown.current;
  const { u, c, m, h, arc, pointer } = knobShape(props, value);
  const drag = useRef<{ y: number; position: number } | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const arcLine = useRef<SVGPathElement>(null);
  const pointerLine = useRef<SVGLineElement>(null);
  const text = useRef<HTMLDivElement>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  // A followed value changes the few attributes and the text it moves; an arc
  // that comes or goes, and rings of modulation, draw the knob again.
  const { follow } = props;
  useLayoutEffect(() => {
    if (!follow) return;
    return follow((next, nextDisplay) => {
      const p = latest.current;
      shown.current = { value: next, display: nextDisplay, from: p };
      const shape = knobShape(p, next);
      const line = pointerLine.current;
      const box = text.current?.firstChild;
      if (
        (p.mods?.length ?? 0) > 0 ||
        !line ||
        (shape.arc === null) !== (arcLine.current === null) ||
        (nextDisplay === undefined) !== (text.current === null) ||
        (box !== undefined && !(box instanceof Text))
      )
        return redraw();
      if (shape.arc !== null) arcLine.current?.setAttribute("d", shape.arc);
      for (const [name, at] of Object.entries(shape.pointer)) line.setAttribute(name, String(at));
      svg.current?.setAttribute("aria-valuenow", String(next));
      if (nextDisplay === undefined) svg.current?.removeAttribute("aria-valuetext");
      else svg.current?.setAttribute("aria-valuetext", nextDisplay);
      if (box instanceof Text) box.nodeValue = nextDisplay ?? "";
      else if (text.current && nextDisplay) redraw();
    });
  }, [follow]);

  const emit = (position: number) => {
    const p = latest.current;
    let next = taperValue(position, p.min, p.max, knobTaper(p.log, p.taper));
    if (p.steps !== undefined) next = Math.round(next);
    p.onChange(next);
  };

  /** The position of the value shown, which a followed value moves between drawings. */
  const here = () => {
    const p = latest.current;
    return taperPosition(shown.current.value, p.min, p.max, knobTaper(p.log, p.taper));
  };

  /** Moves the knob by steps of its travel (a choice, else 1 %, with Shift 0.2 %), or to an end. */
  const nudge = (steps: number, fine: boolean, end?: 0 | 1) => {
    const p = latest.current;
    const step = p.steps !== undefined ? 1 / p.steps : fine ? 0.002 : 0.01;
    emit(end ?? clamp(here() + steps * step, 0, 1));
    p.onEnd?.();
  };

  useEffect(() => {
    const element = svg.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      const p = latest.current;
      if (p.disabled || event.deltaY === 0) return;
      event.preventDefault();
      nudge(-Math.sign(event.deltaY), event.shiftKey);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const onPointerDown = (event: PointerEvent<SVGSVGElement>) => {
    if (disabled || event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { y: event.clientY, position: clamp(here(), 0, 1) };
  };
  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    const state = drag.current;
    if (!state) return;
    const span = event.shiftKey ? 900 : 180;
    state.position = clamp(state.position + (state.y - event.clientY) / span, 0, 1);
    state.y = event.clientY;
    emit(state.position);
  };
  const onPointerEnd = () => {
    if (!drag.current) return;
    drag.current = null;
    latest.current.onEnd?.();
  };
  const onKeyDown = (event: KeyboardEvent<SVGSVGElement>) => {
    if (disabled) return;
    const move = KNOB_KEYS[event.key];
    if (move === undefined) return;
    event.preventDefault();
    if (move === "home" || move === "end") nudge(0, false, move === "home" ? 0 : 1);
    else nudge(move, event.shiftKey);
  };
  const onDoubleClick = () => {
    if (disabled || props.defaultValue === undefined) return;
    props.onChange(props.defaultValue);
    props.onEnd?.();
  };

  return (
    <div className={disabled ? "knob disabled" : "knob"} style={{ minWidth: Math.max(size, 56) }}>
      <svg
        ref={svg}
        width={size}
        height={size}
        viewBox={`0 0 ${size} ${size}`}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        onLostPointerCapture={onPointerEnd}
        onDoubleClick={onDoubleClick}
        onKeyDown={onKeyDown}
        role="slider"
        tabIndex={disabled ? -1 : 0}
        aria-label={label}
        aria-disabled={disabled || undefined}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={value}
        aria-valuetext={display}
        style={{ touchAction: "none" }}
      >
        <path
          className="k-track"
          d={arcPath(c, m, -135, 135)}
          stroke={TRACK}
          strokeWidth={3}
          strokeLinecap="round"
          fill="none"
        />
        {arc !== null && (
          <path
            ref={arcLine}
            className="k-arc"
            d={arc}
            stroke={color}
            strokeWidth={3}
            strokeLinecap="round"
            fill="none"
          />
        )}
        {mods.map((mod, i) => {
          const end = clamp(u + mod.amount, 0, 1);
          if (Math.abs(end - u) <= 0.002) return null;
          return (
            <path
              key={i}
              className="k-mod"
              d={arcPath(
                c,
                m - 5 - 3 * i,
                knobAngle(Math.min(u, end)),
                knobAngle(Math.max(u, end)),
              )}
              stroke={mod.color}
              strokeWidth={2}
              strokeLinecap="round"
              fill="none"
            />
          );
        })}
        <circle cx={c} cy={c} r={Math.max(0, h)} fill={BODY} stroke={BODY_LINE} />
        <line
          ref={pointerLine}
          className="k-pointer"
          x1={pointer.x1}
          y1={pointer.y1}
          x2={pointer.x2}
          y2={pointer.y2}
          stroke={POINTER}
          strokeWidth={size > 70 ? 2.6 : 2}
          strokeLinecap="round"
        />
      </svg>
      {label !== undefined && (
        <div className="k-label" title={label}>
          {label}
        </div>
      )}
      {display !== undefined && (
        <div ref={text} className="k-value">
          {display}
        </div>
      )}
    </div>
  );
}
