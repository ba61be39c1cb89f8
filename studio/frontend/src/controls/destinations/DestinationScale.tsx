// The span of a setting that a continuous control sweeps: two handles for the
// values at the control's lowest and highest, a mark at the value now.
import type { PointerEvent as ReactPointerEvent } from "react";
import { translate } from "../../i18n/language";
import type { Json, SettingDescriptor } from "../../model/types";
import { choiceLabel, formatSetting } from "../../sound/catalogue";
import { followPointer } from "../RangeScale";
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

export function DestinationScale({
  setting,
  type,
  target,
  now,
  onEnd,
}: {
  setting: SettingDescriptor;
  type: string;
  target: Json;
  now: number;
  onEnd(end: "from" | "to", value: number): void;
}) {
  const choices = setting.choices ?? [];
  const from =
    typeof target.from === "number" ? target.from : choices.length > 0 ? 0 : (setting.min ?? 0);
  const to =
    typeof target.to === "number"
      ? target.to
      : choices.length > 0
        ? choices.length - 1
        : (setting.max ?? 1);
  const [pFrom, pTo] = [scalePosition(setting, from), scalePosition(setting, to)];
  const sides = labelSides(pFrom, pTo);
  const press = (end: "from" | "to") => (e: ReactPointerEvent<HTMLDivElement>) => {
    const bar = e.currentTarget.parentElement?.getBoundingClientRect();
    if (!bar || bar.width <= 0) return;
    e.preventDefault();
    followPointer((m) => onEnd(end, scaleValue(setting, (m.clientX - bar.left) / bar.width)));
  };
  const ends = [
    { end: "from" as const, p: pFrom, v: from, side: sides[0], title: "At lowest" },
    { end: "to" as const, p: pTo, v: to, side: sides[1], title: "At highest" },
  ];
  return (
    <div className="destination-scale">
      <div className="scale-bar">
        {choices.length > 1 &&
          choices.map((_, i) => (
            <span
              key={i}
              className="tick"
              style={{ left: `${(i / (choices.length - 1)) * 100}%` }}
            />
          ))}
        <span
          className="span"
          style={{ left: `${Math.min(pFrom, pTo)}%`, width: `${Math.abs(pTo - pFrom)}%` }}
        />
        <span className="now" style={{ left: `${scalePosition(setting, now)}%` }} />
        {ends.map((e) => (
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
        ))}
      </div>
      <div className="scale-texts">
        {ends.map((e) => (
          <span key={e.end} className={`end-text ${e.side}`} style={{ left: `${e.p}%` }}>
            {settingText(type, setting, e.v)}
          </span>
        ))}
      </div>
    </div>
  );
}
