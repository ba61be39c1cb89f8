// One setting a control moves: the picker, the span or the value per option,
// what it gets now, and the row's menu.
import { useCallback, useRef, useState } from "react";
import { translate } from "../../i18n/language";
import { catalogueEntry } from "../../model/catalogue";
import {
  nodesOf,
  type Control,
  type Json,
  type Project,
  type SettingDescriptor,
} from "../../model/types";
import { useStudio } from "../../frame/context";
import { BlockIcon, nodeTitle, settingLabel } from "../../sound/catalogue";
import type { ControlChange } from "../model";
import { isStepped, optionsOf } from "../model";
import {
  useControlFollow,
  useControlOption,
  useControlValueEffect,
  useControlValueNow,
  writeText,
  type ValueFollow,
} from "../value";
import { DestinationScale, settingText } from "./DestinationScale";
import { newTarget, setCurve, targetCurve, targetValue, type Candidate, type Curve } from "./model";
import { SettingPicker } from "./SettingPicker";

const CURVES: { curve: Curve; label: string }[] = [
  { curve: "linear", label: "Straight" },
  { curve: "log", label: "Musical (log)" },
  { curve: "slow", label: "Slow start" },
];

/** What the setting gets at the control's value now: follows every move without drawing again. */
function ValueNow({
  control,
  target,
  setting,
  type,
}: {
  control: Control;
  target: Json;
  setting: SettingDescriptor;
  type: string;
}) {
  const text = useRef<HTMLSpanElement>(null);
  useControlValueEffect(control, (value) =>
    writeText(
      text.current,
      settingText(type, setting, targetValue(control, target, setting, value)),
    ),
  );
  return <span ref={text} className="value-now" title={translate("What it gets now")} />;
}

/** The span of a continuous target, its mark at the value now. */
function LiveScale({
  control,
  target,
  setting,
  type,
  onEnd,
}: {
  control: Control;
  target: Json;
  setting: SettingDescriptor;
  type: string;
  onEnd(end: "from" | "to", value: number): void;
}) {
  const value = useControlValueNow(control);
  const follow = useControlFollow(control);
  const settingFollow = useCallback<ValueFollow>(
    (show) => follow((v) => show(targetValue(control, target, setting, v))),
    [follow, control, target, setting],
  );
  return (
    <DestinationScale
      setting={setting}
      type={type}
      target={target}
      now={targetValue(control, target, setting, value)}
      follow={settingFollow}
      onEnd={onEnd}
    />
  );
}

export function DestinationRow({
  control,
  target,
  index,
  candidates,
  change,
}: {
  control: Control;
  target: Json;
  index: number;
  candidates: Candidate[];
  change: ControlChange;
}) {
  const project = useStudio((s) => s.project) as Project;
  const modules = useStudio((s) => s.modules);
  const [menu, setMenu] = useState(false);
  const node = nodesOf(project).find((n) => n?.id === target?.node);
  const setting = node
    ? catalogueEntry(modules, node.type)?.params.find((s) => s.name === target.param)
    : undefined;
  const stepped = isStepped(control);
  const editTarget = (fn: (t: Json) => void, coalesce?: string) =>
    change(
      (c) => {
        const t = Array.isArray(c.targets) ? c.targets[index] : undefined;
        if (t) fn(t);
      },
      coalesce !== undefined ? { coalesce } : undefined,
    );

  const picked = (c: Candidate) =>
    change((draft) => {
      if (Array.isArray(draft.targets)) draft.targets[index] = newTarget(c.node, c.setting, draft);
    });
  const label = (
    <>
      {node && <BlockIcon type={node.type} size={20} />}
      <span className="block-title">{node ? nodeTitle(node) : String(target?.node ?? "")}</span>
      <span className="setting-title">
        {node ? settingLabel(node.type, String(target.param)) : String(target?.param ?? "")}
      </span>
    </>
  );
  const choices = setting?.choices ?? [];
  // Only a stepped row follows the value here, and only from option to option.
  const option = useControlOption(control);
  const curve = targetCurve(target);

  return (
    <div className={stepped ? "destination-row stepped" : "destination-row"} data-row={index}>
      <span className="wire-dot" data-wire-end={index} />
      <SettingPicker
        candidates={candidates}
        onPick={picked}
        label={label}
        current={{ node: String(target?.node), param: String(target?.param) }}
      />
      {stepped ? (
        optionsOf(control).map((_, i) => {
          const v = Array.isArray(target.values) ? (target.values[i] ?? 0) : 0;
          const current = i === option ? "option-cell current" : "option-cell";
          const store = (x: number) =>
            editTarget((t) => {
              if (!Array.isArray(t.values)) t.values = [];
              while (t.values.length <= i) t.values.push(0);
              t.values[i] = x;
            }, `v${i}${index}`);
          if (setting && choices.length > 0)
            return (
              <select
                key={i}
                className={current}
                aria-label={optionsOf(control)[i]}
                value={Math.round(v)}
                onChange={(e) => store(Number(e.target.value))}
              >
                {choices.map((_, k) => (
                  <option key={k} value={k}>
                    {settingText(node?.type, setting, k)}
                  </option>
                ))}
              </select>
            );
          const lo = setting?.min ?? -Infinity;
          const hi = setting?.max ?? Infinity;
          return (
            <input
              key={i}
              className={current}
              type="number"
              step="any"
              aria-label={optionsOf(control)[i]}
              min={setting?.min}
              max={setting?.max}
              value={v}
              onChange={(e) => store(Math.min(hi, Math.max(lo, Number(e.target.value) || 0)))}
            />
          );
        })
      ) : (
        <>
          {setting && node ? (
            <LiveScale
              control={control}
              target={target}
              setting={setting}
              type={node.type}
              onEnd={(end, v) =>
                editTarget((t) => {
                  t[end] = v;
                }, `${end}${index}`)
              }
            />
          ) : (
            <span />
          )}
          {setting && node ? (
            <ValueNow control={control} target={target} setting={setting} type={node.type} />
          ) : (
            <span className="value-now" title={translate("What it gets now")} />
          )}
        </>
      )}
      <div className="row-menu" onPointerLeave={() => setMenu(false)}>
        <button className="icon-button" title={translate("More")} onClick={() => setMenu(!menu)}>
          ⋯
        </button>
        {menu && (
          <div className="menu" role="menu">
            {!stepped && setting && choices.length === 0 && (
              <div className="menu-group">
                <div className="menu-heading">{translate("Curve")}</div>
                {CURVES.map((c) => (
                  <button
                    key={c.curve}
                    role="menuitemradio"
                    aria-checked={curve === c.curve}
                    disabled={c.curve === "log" && (setting.min ?? 0) <= 0}
                    onClick={() => {
                      setMenu(false);
                      editTarget((t) => setCurve(t, c.curve));
                    }}
                  >
                    {translate(c.label)}
                  </button>
                ))}
              </div>
            )}
            <button
              role="menuitem"
              onClick={() => {
                setMenu(false);
                change((draft) => {
                  if (Array.isArray(draft.targets)) draft.targets.splice(index, 1);
                });
              }}
            >
              {translate("Stop moving it")}
            </button>
          </div>
        )}
      </div>
      {!stepped && curve !== "linear" && (
        <p className="curve-warning">
          {translate(
            "With this curve the setting gets a different value from the one shown on the control. For a musical knob with exact values, use “Knob response” above.",
          )}
        </p>
      )}
    </div>
  );
}
