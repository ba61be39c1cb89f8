// The span of a setting that a continuous control sweeps: two handles for the
// values at the control's lowest and highest, a mark at the value now.
import { memo, useLayoutEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";
import { translate } from "../../i18n/language";
import type { Json, SettingDescriptor } from "../../model/types";
import { choiceLabel, formatSetting } from "../../sound/catalogue";
import { followPointer } from "../RangeScale";
import type { ValueFollow } from "../value";
import { labelSides, scalePosition, scaleValue } from "./model";

/** A setting value as the page words it: the choice's label or the number with its unit. */
export function settingText(type: string, setting: SettingDescriptor, value: number): string {
  const choices = setting.choices ?? [];
  if (choices.length > 0) {
    const choice = choices[Math.round(value)];
    return choice === undefined ? "" : choiceLabel(type, setting.name, choice);
  }
  return formatSetting(setting, value);
}

/** The two ends of the span: where a target starts and ends on the setting's scale. */
function spanEnds(setting: SettingDescriptor, target: Json): [number, number] {
  const choices = setting.choices ?? [];
  const from =
    typeof target.from === "number" ? target.from : choices.length > 0 ? 0 : (setting.min ?? 0);
  const to =
    typeof target.to === "number"
      ? target.to
      : choices.length > 0
        ? choices.length - 1
        : (setting.max ?? 1);
  return [from, to];
}

interface ScaleProps {
  setting: SettingDescriptor;
  type: string;
  target: Json;
  onEnd(end: "from" | "to", value: number): void;
}

const endsOf = (setting: SettingDescriptor, target: Json) => {
  const [from, to] = spanEnds(setting, target);
  const [pFrom, pTo] = [scalePosition(setting, from), scalePosition(setting, to)];
  const sides = labelSides(pFrom, pTo);
  return [
    { end: "from" as const, p: pFrom, v: from, side: sides[0], title: "At lowest" },
    { end: "to" as const, p: pTo, v: to, side: sides[1], title: "At highest" },
  ];
};

// The parts of the scale that stay while the control moves: they draw again
// only when the target, the setting or the handler changes.

const ScaleSpan = memo(function ScaleSpan({ setting, target }: Omit<ScaleProps, "onEnd" | "type">) {
  const choices = setting.choices ?? [];
  const [pFrom, pTo] = spanEnds(setting, target).map((v) => scalePosition(setting, v)) as [
    number,
    number,
  ];
  return (
    <>
      {choices.length > 1 &&
        choices.map((_, i) => (
          <span key={i} className="tick" style={{ left: `${(i / (choices.length - 1)) * 100}%` }} />
        ))}
      <span
        className="span"
        style={{ left: `${Math.min(pFrom, pTo)}%`, width: `${Math.abs(pTo - pFrom)}%` }}
      />
    </>
  );
});

const ScaleHandles = memo(function ScaleHandles({
  setting,
  target,
  onEnd,
}: Omit<ScaleProps, "type">) {
  const press = (end: "from" | "to") => (e: ReactPointerEvent<HTMLDivElement>) => {
    const bar = e.currentTarget.parentElement?.getBoundingClientRect();
    if (!bar || bar.width <= 0) return;
    e.preventDefault();
    followPointer((m) => onEnd(end, scaleValue(setting, (m.clientX - bar.left) / bar.width)));
  };
  return endsOf(setting, target).map((e) => (
    <div
      key={e.end}
      className={`handle ${e.end}`}
      role="slider"
      aria-label={translate(e.title)}
      aria-valuenow={e.v}
      title={translate(e.title)}
      style={{ left: `${e.p}%` }}
      onPointerDown={press(e.end)}
    />
  ));
});

const ScaleTexts = memo(function ScaleTexts({ setting, type, target }: Omit<ScaleProps, "onEnd">) {
  return (
    <div className="scale-texts">
      {endsOf(setting, target).map((e) => (
        <span key={e.end} className={`end-text ${e.side}`} style={{ left: `${e.p}%` }}>
          {settingText(type, setting, e.v)}
        </span>
      ))}
    </div>
  );
});

/** The mark's place at a setting value: it slides along the bar, which lays out nothing. */
const markAt = (setting: SettingDescriptor, value: number) =>
  `translateX(${scalePosition(setting, value)}%)`;

/**
 * The scale with its mark at `now`, the setting's value; with `follow`, the
 * setting's values as the control moves, which move the mark without drawing
 * the scale again.
 */
export function DestinationScale({
  setting,
  type,
  target,
  now,
  follow,
  onEnd,
}: ScaleProps & { now: number; follow?: ValueFollow | undefined }) {
  const mark = useRef<HTMLSpanElement>(null);
  useLayoutEffect(
    () => follow?.((value) => mark.current?.style.setProperty("transform", markAt(setting, value))),
    [follow, setting],
  );
  return (
    <div className="destination-scale">
      <div className="scale-bar">
        <ScaleSpan setting={setting} target={target} />
        <span className="scale-rail">
          <span ref={mark} className="now" style={{ transform: markAt(setting, now) }} />
        </span>
        <ScaleHandles setting={setting} target={target} onEnd={onEnd} />
      </div>
      <ScaleTexts setting={setting} type={type} target={target} />
    </div>
  );
}
