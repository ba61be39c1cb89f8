// The lower part of the control editor: which settings the control moves,
// the wires from its face to them, what moves the control, and tempo sync.
import { useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { useServices, useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import { nodesOf, type Control, type Json, type Project } from "../../model/types";
import { blockColor, nodeTitle } from "../../sound/catalogue";
import { TempoSyncBox } from "../../sound/inspector/TempoSyncBox";
import type { ControlChange } from "../model";
import { isStepped, optionsOf, widgetOf } from "../model";
import { useControlOption } from "../value";
import { DestinationRow } from "./DestinationRow";
import {
  adoptSetting,
  candidates as allCandidates,
  freeCandidates,
  newTarget,
  targets,
  tempoSyncBlock,
} from "./model";
import { SettingPicker } from "./SettingPicker";

const UNKNOWN_WIRE = "#9aa8ac";

/** A curve that leaves and arrives horizontally. */
export function wirePath(x0: number, y0: number, x1: number, y1: number): string {
  const handle = Math.max(40, Math.abs(x1 - x0) / 2);
  return `M${x0} ${y0}C${x0 + handle} ${y0} ${x1 - handle} ${y1} ${x1} ${y1}`;
}

interface Wire {
  d: string;
  color: string;
  dashed: boolean;
}

function useWires(
  svg: RefObject<SVGSVGElement | null>,
  face: RefObject<HTMLDivElement | null>,
  colors: string[],
  key: string,
): Wire[] {
  const [wires, setWires] = useState<Wire[]>([]);
  useLayoutEffect(() => {
    const root = svg.current;
    const editor = root?.parentElement?.parentElement;
    if (!root || !editor) return;
    const measure = () => {
      const box = root.getBoundingClientRect();
      const f = face.current?.getBoundingClientRect();
      if (!f) return setWires([]);
      const x0 = f.right - box.left;
      const y0 = f.top + f.height / 2 - box.top;
      const ends = [...editor.querySelectorAll<HTMLElement>("[data-wire-end]")];
      const next = ends.map((end, i) => {
        const r = end.getBoundingClientRect();
        const socket = end.dataset.wireEnd === "socket";
        const x1 = (socket ? r.left : r.left + r.width / 2) - box.left;
        const y1 = r.top + r.height / 2 - box.top;
        return {
          d: wirePath(x0, y0, x1, y1),
          color: socket ? "var(--select)" : (colors[i] ?? UNKNOWN_WIRE),
          dashed: socket,
        };
      });
      setWires(next);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(editor);
    return () => observer.disconnect();
  }, [svg, face, key]); // eslint-disable-line react-hooks/exhaustive-deps
  return wires;
}

/** The option labels over the value columns, the current option marked. */
function OptionHead({ control }: { control: Control }) {
  const current = useControlOption(control);
  return (
    <div className="destination-head">
      <span />
      <span />
      {optionsOf(control).map((label, i) => (
        <span key={i} className={i === current ? "current" : ""}>
          {label}
        </span>
      ))}
      <span />
    </div>
  );
}

// Drawn again when the control or the project changes, not when the value
// moves: the option head and each row's value cells follow the value.
export function Destinations({
  control,
  change,
  face,
}: {
  control: Control;
  change: ControlChange;
  face: RefObject<HTMLDivElement | null>;
}) {
  const { store } = useServices();
  const project = useStudio((s) => s.project) as Project;
  const modules = useStudio((s) => s.modules);
  const svg = useRef<SVGSVGElement>(null);
  const list = targets(control);
  const all = useMemo(() => allCandidates(project, modules, control), [project, modules, control]);
  const free = useMemo(() => freeCandidates(all, control), [all, control]);
  const stepped = isStepped(control);
  const nodes = nodesOf(project);
  const colors = list.map(
    (t: Json) => blockColor(nodes.find((n) => n?.id === t?.node)?.type ?? "") ?? UNKNOWN_WIRE,
  );
  const wires = useWires(
    svg,
    face,
    colors,
    JSON.stringify([list, optionsOf(control).length, widgetOf(control)]),
  );

  const add = (c: (typeof all)[number]) =>
    change((draft) => {
      if (!Array.isArray(draft.targets)) draft.targets = [];
      draft.targets.push(newTarget(c.node, c.setting, draft));
      if (draft.targets.length === 1) adoptSetting(draft, c.node, c.setting);
    });

  const movedBy = (Array.isArray(project.modulations) ? project.modulations : []).filter(
    (m: Json) => m?.target === control.id,
  );
  const tempo = tempoSyncBlock(project, modules, control);
  const columns = stepped
    ? `22px 236px repeat(${optionsOf(control).length}, minmax(0, 1fr)) 30px`
    : "22px 236px minmax(0, 1fr) 84px 30px";

  return (
    <section className="destinations">
      <svg ref={svg} className="wires" aria-hidden="true">
        {wires.map((w, i) => (
          <path
            key={i}
            d={w.d}
            stroke={w.color}
            strokeDasharray={w.dashed ? "5 4" : undefined}
            fill="none"
            strokeWidth={1.6}
          />
        ))}
      </svg>
      <div className="destination-rows" style={{ ["--columns" as string]: columns }}>
        {stepped && list.length > 0 && <OptionHead control={control} />}
        {list.map((target: Json, i: number) => (
          <DestinationRow
            key={i}
            control={control}
            target={target}
            index={i}
            candidates={[
              ...all.filter((c) => c.node.id === target?.node && c.setting.name === target?.param),
              ...free,
            ]}
            change={change}
          />
        ))}
      </div>
      <div className="add-socket">
        <span data-wire-end={list.length === 0 ? "socket" : undefined} />
        <SettingPicker
          candidates={free}
          onPick={add}
          disabled={free.length === 0}
          label={
            list.length > 0
              ? `+ ${translate("Also move…")}`
              : translate("Choose what this control moves")
          }
        />
      </div>
      <footer className="moved-by">
        <span className="field-label">{translate("Moved by")}</span>
        {movedBy.length === 0 ? (
          <span
            className="hint"
            title={translate(
              "To move it by itself (an LFO, the loudness of the input...), add a Modulator in Sound and pick “{name}”.",
              { name: control.name ?? control.id },
            )}
          >
            {translate("Nothing: add a Modulator in Sound")}
          </span>
        ) : (
          movedBy.map((m: Json, i: number) => {
            const node = nodes.find((n) => n?.id === m.source);
            const pct = Math.round(Number(m.amount) * 100);
            return (
              <button
                key={i}
                className="chip"
                title={translate("Open")}
                onClick={() => {
                  store.getState().selectNode(String(m.source));
                  store.getState().setTab("sound");
                }}
              >
                <span
                  className="dot"
                  style={{ background: blockColor(node?.type ?? "") ?? UNKNOWN_WIRE }}
                />
                <span className="block-title">{node ? nodeTitle(node) : String(m.source)}</span>
                {pct > 0 ? "+" : ""}
                {pct}%
              </button>
            );
          })
        )}
        {tempo !== null && <TempoSyncBox block={tempo} />}
      </footer>
    </section>
  );
}
