// One block setting in the inspector: a choice as a menu or option buttons,
// a number as a knob with its modulation rings, each with what drives it.
import { translate } from "../../i18n/language";
import { controlForSetting, settingValue } from "../../model/catalogue";
import { nodesOf, type Json, type SettingDescriptor } from "../../model/types";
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
  node: Json;
  setting: SettingDescriptor;
}

/** The link to the control that drives a setting, when one does. */
function BoundBy({ node, setting }: SettingFieldProps) {
  const { store } = useServices();
  const control = useStudio((s) =>
    s.project ? controlForSetting(s.project, node.id, setting.name) : undefined,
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

export function ChoiceField({ node, setting }: SettingFieldProps) {
  const { api, store } = useServices();
  const modules = useStudio((s) => s.modules);
  const bound = useStudio(
    (s) => s.project !== null && controlForSetting(s.project, node.id, setting.name) !== undefined,
  );
  const type = String(node.type);
  const choices = setting.choices ?? [];
  const current = Math.round(settingValue(node, setting));
  const choose = (index: number) => {
    const kind = choices[index];
    if (kind !== undefined && kindSetting(type) === setting.name)
      store.getState().edit((project) => applyKind(project, node.id, kind, modules));
    else void setBlockSetting({ api, store }, node.id, setting, index);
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
      <BoundBy node={node} setting={setting} />
      {setting.structural && (
        <p className="hint">{translate("This setting is fixed when the plugin loads.")}</p>
      )}
    </div>
  );
}

export function SettingKnob({ node, setting, color }: SettingFieldProps & { color?: string }) {
  const { api, store } = useServices();
  const project = useStudio((s) => s.project);
  if (project === null) return null;
  const type = String(node.type);
  const bound = controlForSetting(project, node.id, setting.name) !== undefined;
  const mods = settingModulations(project, node.id, setting.name);
  const value = settingValue(node, setting);
  const nodes = nodesOf(project);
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
        mods={mods.map((m) => ({ amount: m.amount, color: MOD_COLOR }))}
        onChange={(v) => void setBlockSetting({ api, store }, node.id, setting, v)}
      />
      <BoundBy node={node} setting={setting} />
      {mods.map((m) => {
        const source = nodes.find((n) => n?.id === m.source);
        return (
          <button
            key={m.index}
            className="link mod-line"
            style={{ color: MOD_COLOR }}
            onClick={() => store.getState().selectNode(m.source)}
          >
            {"↝ "}
            {source ? nodeTitle(source) : blockLabel("modulator")}
          </button>
        );
      })}
    </div>
  );
}
