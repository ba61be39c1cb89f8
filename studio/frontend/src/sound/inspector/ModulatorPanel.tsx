// What a modulator moves: its live value, one row per target with how far it
// moves it, and a button to move one more.
import { translate } from "../../i18n/language";
import { isObject, type Json, type Project } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import {
  MOD_COLOR,
  modulationTargets,
  modulationsOf,
  targetText,
  type TargetOption,
} from "./modulation";
import { useMeterValue } from "./poll";

export const MODULATOR_POLL_MS = 40;

/** The first target this modulator does not move yet and that is not its own setting. */
export function nextTarget(
  project: Project,
  options: readonly TargetOption[],
  modulator: string,
): string | undefined {
  const moved = new Set(
    modulationsOf(project)
      .filter((m) => m.source === modulator)
      .map((m) => m.target),
  );
  return options.find((o) => !moved.has(o.value) && !o.value.startsWith(`${modulator}.`))?.value;
}

function grouped(options: readonly TargetOption[]): [string, TargetOption[]][] {
  const groups = new Map<string, TargetOption[]>();
  for (const option of options) {
    const list = groups.get(option.group) ?? [];
    list.push(option);
    groups.set(option.group, list);
  }
  return [...groups.entries()];
}

const groupLabel = (group: string) => (group === "Controls" ? translate("Controls") : group);

export function ModulatorPanel({ node }: { node: Json }) {
  const { api, store } = useServices();
  const project = useStudio((s) => s.project);
  const modules = useStudio((s) => s.modules);
  const value = useMeterValue(api, `${node.id}.value`, MODULATOR_POLL_MS);
  if (project === null) return null;
  const id: string = node.id;
  const options = modulationTargets(project, modules, id);
  const mine = modulationsOf(project).filter((m) => m.source === id);
  const groups = grouped(options);
  const edit = (change: (list: Json[]) => void, coalesce?: string) =>
    store.getState().edit(
      (draft) => {
        if (!Array.isArray(draft.modulations)) draft.modulations = [];
        change(draft.modulations);
        if (draft.modulations.length === 0) delete draft.modulations;
      },
      coalesce === undefined ? {} : { coalesce },
    );
  const position = 50 + 50 * Math.min(1, Math.max(-1, value));

  return (
    <div className="field modulator-panel">
      <label>{translate("Moves")}</label>
      <div className="mod-live">
        <span className="marker" style={{ left: `${position}%`, background: MOD_COLOR }} />
      </div>
      {mine.map((m) => {
        const known = options.some((o) => o.value === m.target);
        const percent = Math.round(m.amount * 100);
        return (
          <div className="mod-row" key={m.index}>
            <select
              value={m.target}
              onChange={(e) => {
                const target = e.target.value;
                edit((list) => {
                  if (isObject(list[m.index])) list[m.index].target = target;
                });
              }}
            >
              {!known && <option value={m.target}>{targetText(project, m.target)}</option>}
              {groups.map(([group, list]) => (
                <optgroup key={group} label={groupLabel(group)}>
                  {list.map((o) => (
                    <option key={o.value} value={o.value}>
                      {o.label}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
            <input
              type="range"
              min={-100}
              max={100}
              step={1}
              value={percent}
              title={translate("How far it moves: to the right up, to the left down")}
              onChange={(e) => {
                const amount = Number(e.target.value) / 100;
                edit((list) => {
                  if (isObject(list[m.index])) list[m.index].amount = amount;
                }, `mod${m.index}`);
              }}
            />
            <span className="mod-amount">{`${percent > 0 ? "+" : ""}${percent}%`}</span>
            <button
              className="ghost icon"
              title={translate("Stop moving it")}
              aria-label={translate("Stop moving it")}
              onClick={() => edit((list) => void list.splice(m.index, 1))}
            >
              ×
            </button>
          </div>
        );
      })}
      <button
        className="ghost add-mod"
        onClick={() => {
          const target = nextTarget(project, options, id);
          if (target === undefined) return;
          edit((list) => void list.push({ source: id, target, amount: 0.5 }));
        }}
      >
        {"+ "}
        {translate("Move another knob")}
      </button>
      {mine.length === 0 && (
        <p className="hint">
          {translate("Pick what it moves: any knob of any block, or one of your controls.")}
        </p>
      )}
    </div>
  );
}
