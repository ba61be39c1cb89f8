// One block setting in the inspector: a choice as a menu or option buttons,
// a number as a knob with its modulation rings, each with what drives it.
import { translate } from "../../i18n/language";
import { memo, useMemo } from "react";
import { controlForSetting } from "../../model/catalogue";
import { nodesOf, type Project, type SettingDescriptor } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import {
  blockColor,
  blockLabel,
  choiceLabel,
  formatSetting,
  isLogSetting,
  nodeTitle,
  settingLabel,
} from "../catalogue";
import { ControlledBy } from "./ControlledBy";
import { applyKind, kindSetting } from "./kinds";
import { Knob } from "./Knob";
import { MOD_COLOR, settingModulations } from "./modulation";
import { setBlockSetting } from "./setting";

export interface SettingFieldProps {
  /** The block's id and type. */
  id: string;
  type: string;
  setting: SettingDescriptor;
}

/** The link to the control that drives a setting, when one does. */
function BoundBy({ id, setting }: { id: string; setting: SettingDescriptor }) {
  const { store } = useServices();
  const control = useStudio((s) =>
    s.project ? controlForSetting(s.project, id, setting.name) : undefined,
  );
  if (!control) return null;
  return (
    <ControlledBy
      name={control.name ?? control.id}
      onClick={() => {
        store.getState().selectControl(control.id);
        store.getState().setTab("controls");
      }}
    />
  );
}

// A field is drawn again when its own value, binding or modulations change,
// not when another setting of the block moves.
export const ChoiceField = memo(function ChoiceField({
  id,
  type,
  setting,
  current,
}: SettingFieldProps & { current: number }) {
  const { api, store } = useServices();
  const modules = useStudio((s) => s.modules);
  const bound = useStudio(
    (s) => s.project !== null && controlForSetting(s.project, id, setting.name) !== undefined,
  );
  const choices = setting.choices ?? [];
  const choose = (index: number) => {
    const kind = choices[index];
    if (kind !== undefined && kindSetting(type) === setting.name)
      store.getState().edit((project) => applyKind(project, id, kind, modules));
    else void setBlockSetting({ api, store }, id, setting, index);
  };
  return (
    <div className="field choice-field">
      <label>{settingLabel(type, setting.name)}</label>
      {choices.length > 5 ? (
        <select value={current} disabled={bound} onChange={(e) => choose(Number(e.target.value))}>
          {choices.map((choice, i) => (
            <option key={choice} value={i}>
              {choiceLabel(type, setting.name, choice)}
            </option>
          ))}
        </select>
      ) : (
        <div className="options" role="radiogroup">
          {choices.map((choice, i) => (
            <button
              key={choice}
              role="radio"
              aria-checked={i === current}
              className={i === current ? "option on" : "option"}
              disabled={bound}
              onClick={() => choose(i)}
            >
              {choiceLabel(type, setting.name, choice)}
            </button>
          ))}
        </div>
      )}
      <BoundBy id={id} setting={setting} />
      {setting.structural && (
        <p className="hint">{translate("This setting is fixed when the plugin loads.")}</p>
      )}
    </div>
  );
});

interface ModLine {
  index: number;
  amount: number;
  source: string;
  title: string;
}

/** The modulations of a setting with their modulators' titles, as one comparable text. */
function modLines(project: Project | null, id: string, name: string): string {
  if (project === null) return "[]";
  const nodes = nodesOf(project);
  return JSON.stringify(
    settingModulations(project, id, name).map((m): ModLine => {
      const source = nodes.find((n) => n?.id === m.source);
      return {
        index: m.index,
        amount: m.amount,
        source: m.source,
        title: source ? nodeTitle(source) : blockLabel("modulator"),
      };
    }),
  );
}

export const SettingKnob = memo(function SettingKnob({
  id,
  type,
  setting,
  value,
  color,
}: SettingFieldProps & { value: number; color?: string }) {
  const { api, store } = useServices();
  const bound = useStudio(
    (s) => s.project !== null && controlForSetting(s.project, id, setting.name) !== undefined,
  );
  const lines = useStudio((s) => modLines(s.project, id, setting.name));
  const mods = useMemo(() => JSON.parse(lines) as ModLine[], [lines]);
  const rings = useMemo(() => mods.map((m) => ({ amount: m.amount, color: MOD_COLOR })), [mods]);
  return (
    <div className="setting-knob">
      <Knob
        value={value}
        min={setting.min ?? 0}
        max={setting.max ?? 1}
        defaultValue={setting.default}
        log={isLogSetting(setting)}
        label={settingLabel(type, setting.name)}
        display={formatSetting(setting, value)}
        disabled={bound}
        color={color ?? blockColor(type) ?? "var(--accent)"}
        mods={rings}
        onChange={(v) => void setBlockSetting({ api, store }, id, setting, v)}
      />
      <BoundBy id={id} setting={setting} />
      {mods.map((m) => (
        <button
          key={m.index}
          className="link mod-line"
          style={{ color: MOD_COLOR }}
          onClick={() => store.getState().selectNode(m.source)}
        >
          {"↝ "}
          {m.title}
        </button>
      ))}
    </div>
  );
});
