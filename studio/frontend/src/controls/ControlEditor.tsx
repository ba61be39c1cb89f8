// The editor of the selected control: name, face, options or range, start
// value, type, unit and response, when it is shown, and what it moves.
import { useRef } from "react";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { NAME_MAX } from "../model/ids";
import { addLayer, syncVisibleBinding } from "../model/gui/edit";
import { unplacedControls } from "../model/gui/paths";
import { controlCellGroup } from "../model/gui/templates";
import { controlsOf, isObject, type Control, type Project } from "../model/types";
import { ControlFace } from "./ControlFace";
import { Destinations } from "./destinations/Destinations";
import { WidgetIcon } from "./icons";
import {
  addOption,
  controlUnits,
  convertToContinuous,
  convertToStepped,
  currentValue,
  deleteControl,
  isStepped,
  optionsOf,
  removeOption,
  ruleControls,
  startValue,
  valueText,
  widgetKinds,
  widgetOf,
  type ControlChange,
} from "./model";
import { RangeScale } from "./RangeScale";
import { useControlFollow, useControlOption, useControlValueNow } from "./value";

const CURVES = [
  { taper: undefined, label: "Straight" },
  { taper: "log", label: "Musical (log)" },
  { taper: "slow", label: "Slow start" },
] as const;

/** The drop-down entries of the "Shown" rule: "Always", then every option of every other stepped control. */
function ruleEntries(project: Project, control: Control) {
  return ruleControls(project, control.id).flatMap((other) =>
    optionsOf(other).map((option, i) => ({
      key: `${other.id}=${i}`,
      param: other.id,
      equals: i,
      label: translate("When “{control}” is {value}", {
        control: other.name ?? other.id,
        value: option,
      }),
    })),
  );
}

/**
 * The big face: the one part of the editor that follows every move. A knob
 * follows the value itself; the other widgets are drawn again.
 */
function BigFace({ control }: { control: Control }) {
  const { store } = useServices();
  const kind = widgetOf(control);
  const followed = kind === "knob" || kind === "rotary";
  const drawn = useStudio((s) => (followed ? null : currentValue(control, s.paramValues)));
  const now = useControlValueNow(control);
  const follow = useControlFollow(control);
  return (
    <ControlFace
      control={control}
      value={drawn ?? now}
      follow={followed ? follow : undefined}
      size={132}
      onChange={(v) => store.getState().setParamValue(control.id, v)}
    />
  );
}

/** The options of a stepped control, the current one marked. */
function OptionRows({ control, change }: { control: Control; change: ControlChange }) {
  const current = useControlOption(control);
  const start = startValue(control);
  const options = optionsOf(control);
  return (
    <div className="options">
      {options.map((label, i) => (
        <div key={i} className={i === current ? "option-row current" : "option-row"}>
          <button
            className={Math.round(start) === i ? "start-marker on" : "start-marker"}
            title={translate("Starts on this option")}
            aria-pressed={Math.round(start) === i}
            onClick={() =>
              change((c) => {
                c.default = i;
              })
            }
          >
            ▸
          </button>
          <input
            aria-label={translate("Option {n}", { n: i + 1 })}
            value={label}
            onChange={(e) =>
              change(
                (c) => {
                  if (Array.isArray(c.labels)) c.labels[i] = e.target.value;
                },
                { coalesce: `label${i}` },
              )
            }
          />
          {options.length > 2 && (
            <button
              className="icon-button"
              title={translate("Remove")}
              onClick={() => change((c) => removeOption(c, i))}
            >
              ×
            </button>
          )}
        </div>
      ))}
      <button className="add-option" onClick={() => change((c) => addOption(c))}>
        {"+ "}
        {translate("Add option")}
      </button>
    </div>
  );
}

function LiveRangeScale({ control, change }: { control: Control; change: ControlChange }) {
  return (
    <RangeScale
      control={control}
      onStart={(v) =>
        change(
          (c) => {
            c.default = v;
          },
          { coalesce: "def" },
        )
      }
      onEnds={(field, v) =>
        change((c) => {
          c[field] = v;
        })
      }
    />
  );
}

/** Back to the start value, or the value now as the new start. */
function ResetRow({ control, change }: { control: Control; change: ControlChange }) {
  const { store } = useServices();
  const start = startValue(control);
  // Draws again only when the value reaches or leaves the start, not per move.
  const same = useStudio((s) => Math.abs(currentValue(control, s.paramValues) - start) < 1e-9);
  return (
    <div className="reset-row">
      <button
        title={translate("Back to the start value")}
        disabled={same}
        onClick={() => store.getState().setParamValue(control.id, start)}
      >
        {"↺ "}
        {valueText(control, start)}
      </button>
      <button
        disabled={same}
        onClick={() =>
          change((c) => {
            c.default = currentValue(control, store.getState().paramValues);
          })
        }
      >
        {translate("Start from here")}
      </button>
    </div>
  );
}

export function ControlEditor({ control }: { control: Control }) {
  const { store, api } = useServices();
  const project = useStudio((s) => s.project) as Project;
  const modules = useStudio((s) => s.modules);
  const faceRef = useRef<HTMLDivElement>(null);
  const id = control.id;
  const stepped = isStepped(control);
  const kind = widgetOf(control);

  const change: ControlChange = (fn, options) =>
    store.getState().edit(
      (draft) => {
        const target = controlsOf(draft).find((c) => c.id === id);
        if (target) fn(target, draft);
      },
      options?.coalesce !== undefined ? { ...options, coalesce: id + options.coalesce } : options,
    );

  const hasGui = Array.isArray(project.gui?.layers);
  const unplaced = hasGui && unplacedControls(project).some((c) => c.id === id);

  const addToInterface = async () => {
    const { project: now, dir } = store.getState();
    if (now === null || dir === null) return;
    const size = Array.isArray(now.gui?.size) ? now.gui.size : [600, 400];
    const [w, h] = [Number(size[0]) || 600, Number(size[1]) || 400];
    const group = await controlCellGroup(api, now, dir, id, (w - 104) / 2, (h - 124) / 2);
    if (!group) return;
    let path = "";
    store.getState().edit(
      (draft) => {
        if (!isObject(draft.gui)) draft.gui = {};
        path = addLayer(draft.gui, group);
      },
      { live: true },
    );
    store.getState().selectLayer(path);
    store.getState().setTab("look");
  };

  const remove = () => {
    const list = controlsOf(project);
    const next = list.find((c) => c.id !== id);
    store.getState().edit((draft) => deleteControl(draft, id));
    store.getState().selectControl(next?.id ?? null);
  };

  const chooseKind = (next: string) => {
    const wantStepped = widgetKinds.find((k) => k.id === next)?.stepped ?? false;
    if (wantStepped !== stepped)
      change((c, p) => (wantStepped ? convertToStepped(c) : convertToContinuous(c, p, modules)));
    change((c) => {
      c.widget = next;
    });
  };

  const rules = ruleEntries(project, control);
  const ruleKey = control.visibleWhen
    ? `${control.visibleWhen.param}=${control.visibleWhen.equals ?? 1}`
    : "";
  const setRule = (key: string) => {
    const entry = rules.find((r) => r.key === key);
    change(
      (c, p) => {
        if (entry) c.visibleWhen = { param: entry.param, equals: entry.equals };
        else delete c.visibleWhen;
        if (Array.isArray(p.gui?.layers)) syncVisibleBinding(p.gui, id, c.visibleWhen ?? null);
      },
      { live: true },
    );
  };

  const lowestAboveZero = (control.min ?? 0) > 0;

  return (
    <div className="control-editor">
      <header className="control-header">
        <input
          className="control-name"
          aria-label={translate("Name")}
          maxLength={NAME_MAX}
          value={control.name ?? ""}
          onChange={(e) =>
            change(
              (c) => {
                c.name = e.target.value;
              },
              { coalesce: "name" },
            )
          }
        />
        {unplaced && (
          <button
            className="add-to-gui"
            title={translate(
              "This control is not on your plugin's interface yet, so it can only be moved from the DAW's automation.",
            )}
            onClick={() => void addToInterface()}
          >
            <span className="warn-dot" />
            {translate("Add to the interface")}
          </button>
        )}
        <button
          className="icon-button"
          title={translate("Delete control")}
          aria-label={translate("Delete control")}
          onClick={remove}
        >
          <svg
            width={16}
            height={16}
            viewBox="0 0 24 24"
            fill="none"
            stroke="currentColor"
            strokeWidth={1.8}
            strokeLinecap="round"
            aria-hidden="true"
          >
            <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6" />
          </svg>
        </button>
      </header>

      <div className="control-body">
        <div className="control-face-big" ref={faceRef}>
          <BigFace control={control} />
        </div>

        <div className="control-settings">
          {stepped ? (
            <OptionRows control={control} change={change} />
          ) : (
            <LiveRangeScale control={control} change={change} />
          )}

          <ResetRow control={control} change={change} />

          <div className="type-bar">
            <span className="field-label">{translate("Type")}</span>
            <span className="type-name">
              {translate(widgetKinds.find((k) => k.id === kind)?.label ?? "")}
            </span>
            {[false, true].map((group) => (
              <div
                key={String(group)}
                className="kind-group"
                role="group"
                title={translate(group ? "A list of options" : "A value in a range")}
              >
                {widgetKinds
                  .filter((k) => k.stepped === group)
                  .map((k) => (
                    <button
                      key={k.id}
                      className={k.id === kind ? "kind on" : "kind"}
                      title={translate(k.label)}
                      aria-label={translate(k.label)}
                      aria-pressed={k.id === kind}
                      onClick={() => chooseKind(k.id)}
                    >
                      <WidgetIcon kind={k.id} />
                    </button>
                  ))}
              </div>
            ))}
          </div>

          {!stepped && (
            <div className="unit-row">
              <label>
                <span className="field-label">{translate("Unit")}</span>
                <select
                  value={typeof control.unit === "string" ? control.unit : ""}
                  onChange={(e) =>
                    change((c) => {
                      c.unit = e.target.value;
                    })
                  }
                >
                  {controlUnits.map((unit) => (
                    <option key={unit} value={unit}>
                      {unit === "" ? translate("none") : unit}
                    </option>
                  ))}
                </select>
              </label>
              <div className="curve-group" role="group" title={translate("Knob response")}>
                <span className="field-label">{translate("Response")}</span>
                {CURVES.map((curve) => {
                  const on = (control.taper ?? undefined) === curve.taper;
                  const blocked = curve.taper === "log" && !lowestAboveZero && !on;
                  return (
                    <button
                      key={curve.label}
                      className={on ? "curve on" : "curve"}
                      aria-pressed={on}
                      disabled={blocked}
                      title={
                        blocked
                          ? `${translate(curve.label)}: ${translate("Needs a lowest value above zero")}`
                          : translate(curve.label)
                      }
                      onClick={() =>
                        change((c) => {
                          if (curve.taper === undefined) delete c.taper;
                          else c.taper = curve.taper;
                        })
                      }
                    >
                      {translate(curve.label)}
                    </button>
                  );
                })}
              </div>
            </div>
          )}

          {rules.length > 0 && (
            <label
              className="shown-row"
              title={translate(
                "Two controls shown in turn can share one place: the automatic interface stacks them.",
              )}
            >
              <span className="field-label">{translate("Shown")}</span>
              <select value={ruleKey} onChange={(e) => setRule(e.target.value)}>
                <option value="">{translate("Always")}</option>
                {rules.map((rule) => (
                  <option key={rule.key} value={rule.key}>
                    {rule.label}
                  </option>
                ))}
              </select>
            </label>
          )}
        </div>
      </div>
      <Destinations control={control} change={change} face={faceRef} />
    </div>
  );
}
