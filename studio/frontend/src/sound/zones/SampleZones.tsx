// The recordings card of a sample oscillator: adding files, the key map, the
// zone list and the editor of the selected zone.
import { memo, useState } from "react";
import { useServices, useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import { nodesOf, type Project } from "../../model/types";
import { AUDIO_EXTENSIONS } from "../../transport/texts";
import { keyMapRows, velocityEntry, withRange } from "./keymap";
import { ensureZones, importSampleZones, noteName, spreadZones, zonesOf, type Zone } from "./zones";

const NOTES = Array.from({ length: 128 }, (_, n) => n);
// The 128 keys of every note menu, made once: an edit of a zone draws none of them again.
const NOTE_OPTIONS = NOTES.map((n) => (
  <option key={n} value={n}>
    {noteName(n)}
  </option>
));

const zoneName = (zone: Zone) => zone.name ?? zone.file.split(/[\\/]/).pop() ?? zone.file;
const zoneKeys = (zone: Zone) =>
  zone.lo === zone.hi ? noteName(zone.lo) : `${noteName(zone.lo)}–${noteName(zone.hi)}`;

export function recordingsLine(zones: readonly Zone[]): string {
  if (zones.length === 0) return translate("No recordings yet: add them below.");
  const lo = noteName(Math.min(...zones.map((z) => z.lo)));
  const hi = noteName(Math.max(...zones.map((z) => z.hi)));
  return zones.length === 1
    ? translate("1 recording, {lo} to {hi}", { lo, hi })
    : translate("{n} recordings, {lo} to {hi}", { n: zones.length, lo, hi });
}

function NoteSelect({
  label,
  value,
  onChoose,
}: {
  label: string;
  value: number;
  onChoose: (n: number) => void;
}) {
  return (
    <select
      aria-label={label}
      value={value}
      onChange={(event) => onChoose(Number(event.target.value))}
    >
      {NOTE_OPTIONS}
    </select>
  );
}

/** Drawn again only when its zones change, not with every edit of the synth around it. */
export const SampleZones = memo(function SampleZones({ node, k }: { node: string; k: number }) {
  const { api, store, shell } = useServices();
  const zones = useStudio((s) => zonesOf(s.project, node, k));
  const [selected, setSelected] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const index = Math.min(selected, Math.max(0, zones.length - 1));
  const current = zones[index];

  const editZones = (change: (list: Zone[]) => void, coalesce?: string) =>
    store.getState().edit(
      (project: Project) => {
        const block = nodesOf(project).find((candidate) => candidate?.id === node);
        if (block) change(ensureZones(block, k));
      },
      coalesce ? { coalesce } : {},
    );
  const setField = <F extends keyof Zone>(field: F, value: Zone[F], extra: Partial<Zone> = {}) =>
    editZones((list) => {
      const zone = list[index];
      if (zone) Object.assign(zone, { [field]: value }, extra);
    }, `zones.${node}.${k}.${index}.${field}`);

  const add = async () => {
    const chosen = await shell.open({
      title: translate("Add samples"),
      multiple: true,
      filters: [{ name: translate("Audio"), extensions: AUDIO_EXTENSIONS }],
    });
    const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
    if (paths.length === 0) return;
    const before = zones.length;
    setBusy(true);
    try {
      setError(await importSampleZones({ api, store }, node, k, paths));
      setSelected(before);
    } finally {
      setBusy(false);
    }
  };

  const rows = keyMapRows(zones);
  const rowCount = Math.max(1, ...rows.map((row) => row + 1));
  return (
    <div className="sample-zones">
      <div className="sz-head">
        <button disabled={busy} onClick={() => void add()}>
          {busy ? translate("Adding…") : `+ ${translate("Add samples")}`}
        </button>
      </div>
      {zones.length === 0 && (
        <p className="hint">
          {translate(
            "Add recordings or drop audio files on the window: each one plays from the key it was recorded at. Files named like “Piano_C4.wav” land on their key by themselves.",
          )}
        </p>
      )}
      <div className="sz-map" style={{ height: 8 + 14 * rowCount }}>
        {NOTES.filter((n) => n % 12 === 0).map((n) => (
          <span
            key={n}
            className="sz-c"
            title={noteName(n)}
            style={{ left: `${(n / 128) * 100}%` }}
          />
        ))}
        {zones.map((zone, i) => (
          <button
            key={i}
            className={i === index ? "sz-bar on" : "sz-bar"}
            title={`${zoneName(zone)}: ${noteName(zone.lo)}–${noteName(zone.hi)}`}
            style={{
              left: `${(zone.lo / 128) * 100}%`,
              width: `${((zone.hi - zone.lo + 1) / 128) * 100}%`,
              top: 4 + 14 * (rows[i] ?? 0),
            }}
            onClick={() => setSelected(i)}
          >
            <span
              className="sz-root"
              style={{ left: `${((zone.root - zone.lo + 0.5) / (zone.hi - zone.lo + 1)) * 100}%` }}
            />
          </button>
        ))}
      </div>
      <ul className="sz-list">
        {zones.map((zone, i) => (
          <li key={i}>
            <button className={i === index ? "sz-row on" : "sz-row"} onClick={() => setSelected(i)}>
              <span>{zoneName(zone)}</span>
              <span className="hint">{zoneKeys(zone)}</span>
            </button>
          </li>
        ))}
      </ul>
      {current && (
        <div className="sz-editor">
          <label>{translate("Recorded at")}</label>
          <NoteSelect
            label={translate("Recorded at")}
            value={current.root}
            onChoose={(n) => setField("root", n)}
          />
          <label>{translate("Plays from")}</label>
          <span>
            <NoteSelect
              label={translate("Lowest key")}
              value={current.lo}
              onChoose={(n) => setField("lo", n, withRange(current, "lo", n))}
            />
            <NoteSelect
              label={translate("Highest key")}
              value={current.hi}
              onChoose={(n) => setField("hi", n, withRange(current, "hi", n))}
            />
          </span>
          <label>{translate("Velocity")}</label>
          <span>
            {(["loVel", "hiVel"] as const).map((end) => (
              <input
                key={end}
                type="number"
                min={1}
                max={127}
                aria-label={end}
                value={current[end] ?? (end === "loVel" ? 1 : 127)}
                onChange={(event) => setField(end, velocityEntry(event.target.value, end))}
              />
            ))}
          </span>
          <label>{translate("Tune")}</label>
          <span>
            <input
              type="number"
              step={0.1}
              title={translate("Semitones")}
              value={current.tune ?? 0}
              onChange={(event) => setField("tune", Number(event.target.value) || 0)}
            />
            <input
              type="number"
              step={0.5}
              title={translate("Volume (dB)")}
              value={current.gain ?? 0}
              onChange={(event) => setField("gain", Number(event.target.value) || 0)}
            />
          </span>
          <label>{translate("Loop")}</label>
          <span className="options">
            {[false, true].map((on) => (
              <button
                key={String(on)}
                className={(current.loop ?? false) === on ? "option on" : "option"}
                onClick={() => setField("loop", on)}
              >
                {translate(on ? "On" : "Off")}
              </button>
            ))}
          </span>
          <span className="sz-actions">
            {zones.length > 1 && (
              <button onClick={() => editZones(spreadZones)}>
                {translate("Spread over the keyboard")}
              </button>
            )}
            <button
              className="danger"
              onClick={() => {
                editZones((list) => void list.splice(index, 1));
                setSelected(Math.max(0, index - 1));
              }}
            >
              {translate("Remove")}
            </button>
          </span>
        </div>
      )}
      {error && <p className="hint error">{error}</p>}
    </div>
  );
});
