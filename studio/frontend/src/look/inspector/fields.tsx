// The small editing fields the Look tab shares: sections and rows, the number
// box, the colour box, choices of two to five buttons, check boxes and sliders.
import { useState, type ReactNode } from "react";
import { useServices } from "../../frame/context";
import { keyNames } from "../../frame/platform";
import { translate } from "../../i18n/language";
import {
  chooserColour,
  clampTo,
  isColourText,
  parseNumber,
  shownNumber,
  withAlphaOf,
} from "./model";

export function InspectorSection(props: {
  title: string;
  right?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <section className="inspector-section">
      <header>
        <h4>{translate(props.title)}</h4>
        {props.right}
      </header>
      {props.children}
    </section>
  );
}

export function Row(props: { label?: string | undefined; under?: boolean; children?: ReactNode }) {
  return (
    <div className={props.under ? "inspector-row under" : "inspector-row"}>
      {props.label !== undefined && <span className="row-label">{translate(props.label)}</span>}
      <div className="row-content">{props.children}</div>
    </div>
  );
}

export interface NumberBoxProps {
  value: number;
  onChange: (value: number) => void;
  step?: number | undefined;
  min?: number | undefined;
  max?: number | undefined;
  suffix?: string | undefined;
  title?: string | undefined;
}

export function NumberBox({ value, onChange, step = 1, min, max, suffix, title }: NumberBoxProps) {
  const [text, setText] = useState<string | null>(null);
  const send = (v: number) => onChange(clampTo(v, min, max));
  return (
    <label className="number-box" title={title ? translate(title) : undefined}>
      <input
        type="text"
        inputMode="decimal"
        value={text ?? shownNumber(value)}
        onFocus={() => setText(shownNumber(value))}
        onBlur={() => setText(null)}
        onChange={(event) => {
          setText(event.target.value);
          const parsed = parseNumber(event.target.value);
          if (parsed !== null) send(parsed);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.currentTarget.blur();
            return;
          }
          if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
          event.preventDefault();
          const by = (event.shiftKey ? 10 : 1) * step * (event.key === "ArrowUp" ? 1 : -1);
          const next = clampTo(Math.round((value + by) * 1000) / 1000, min, max);
          setText(shownNumber(next));
          onChange(next);
        }}
      />
      {suffix && <span className="suffix">{suffix}</span>}
    </label>
  );
}

export function ColourBox(props: { value: unknown; onChange: (value: string) => void }) {
  const [text, setText] = useState<string | null>(null);
  const shown = typeof props.value === "string" ? props.value : "";
  return (
    <span className="colour-box">
      <input
        type="color"
        value={chooserColour(props.value)}
        onChange={(event) => props.onChange(withAlphaOf(event.target.value, props.value))}
      />
      <input
        type="text"
        spellCheck={false}
        value={text ?? shown}
        onBlur={() => setText(null)}
        onChange={(event) => {
          setText(event.target.value);
          const trimmed = event.target.value.trim();
          if (isColourText(trimmed)) props.onChange(trimmed);
        }}
      />
    </span>
  );
}

export interface ChoiceOption<T> {
  value: T;
  label: string;
  disabled?: boolean;
}

export function Choice<T>(props: {
  options: readonly ChoiceOption<T>[];
  value: T;
  onChange: (value: T) => void;
}) {
  return (
    <div className="choice" role="radiogroup">
      {props.options.map((option) => (
        <button
          key={String(option.value)}
          type="button"
          role="radio"
          aria-checked={option.value === props.value}
          className={option.value === props.value ? "on" : undefined}
          disabled={option.disabled && option.value !== props.value}
          onClick={() => props.onChange(option.value)}
        >
          {translate(option.label)}
        </button>
      ))}
    </div>
  );
}

export function CheckRow(props: {
  label: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <label className="check-row">
      <input
        type="checkbox"
        checked={props.checked}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      <span>{keyNames(translate(props.label), useServices().platform)}</span>
    </label>
  );
}

export function SliderRow(props: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
  format?: (value: number) => string;
}) {
  return (
    <Row label={props.label}>
      <input
        type="range"
        min={props.min}
        max={props.max}
        step={props.step}
        value={props.value}
        onChange={(event) => props.onChange(Number(event.target.value))}
      />
      <span className="slider-value">
        {props.format ? props.format(props.value) : shownNumber(props.value)}
      </span>
    </Row>
  );
}

/** A selection list of value and label pairs, optionally grouped. */
export function Select(props: {
  value: string;
  onChange: (value: string) => void;
  options?: readonly [string, string][];
  groups?: readonly { label: string; options: readonly [string, string][] }[];
  title?: string;
}) {
  const option = ([value, label]: [string, string]) => (
    <option key={value} value={value}>
      {label}
    </option>
  );
  return (
    <select
      value={props.value}
      title={props.title}
      onChange={(event) => props.onChange(event.target.value)}
    >
      {props.options?.map(option)}
      {props.groups?.map((group) => (
        <optgroup key={group.label} label={translate(group.label)}>
          {group.options.map(option)}
        </optgroup>
      ))}
    </select>
  );
}
