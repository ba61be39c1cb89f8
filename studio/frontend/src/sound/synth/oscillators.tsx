// The synth editor's "Oscillators" tab: a card per active oscillator, sub and
// noise, the imported tables and the FM connections.
import { memo, useState, type ReactNode } from "react";
import { useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import { nodesOf, type Json, type ModuleDescriptor, type Project } from "../../model/types";
import { Card, SynthChoice, SynthKnob, useEditor, useSynthChoice } from "./controls";
import { PatternDiagram } from "./graphs";
import { CardsInView, type LaterCard } from "./inview";
import { KindChooser } from "./KindChooser";
import { findSetting, OSC_KINDS, type OscKind, type SynthLayout } from "./layout";
import { synthChoiceLabel } from "./labels";
import { useSettingsOf } from "./params";
import { applyPattern, currentPattern, FM_PATTERNS, fmRouteNames } from "./patterns";

export interface OscillatorsProps {
  layout: SynthLayout;
  descriptor: ModuleDescriptor | undefined;
  editNode: (change: (node: Json) => void) => void;
  /** The sample oscillator's own content ("Osc k recordings" and its summary line). */
  recordings: (k: number) => ReactNode;
  recordingsLine: (k: number) => string;
  wavetable: (k: number) => ReactNode;
}

const upTo = (n: number) => Array.from({ length: n }, (_, i) => i + 1);

interface OscillatorCardProps {
  k: number;
  kind: OscKind;
  /** A sample oscillator's summary of its recordings. */
  recordingsLine: (k: number) => string;
  descriptor: ModuleDescriptor | undefined;
  editNode: (change: (node: Json) => void) => void;
  wavetable: (k: number) => ReactNode;
}

// Its knobs and choices read their own settings: the card itself draws again
// only when the kind, the unison or the recordings change.
const OscillatorCard = memo(function OscillatorCard({
  k,
  kind,
  recordingsLine,
  descriptor,
  editNode,
  wavetable,
}: OscillatorCardProps) {
  const p = `osc${k}.`;
  // The unison choice's name decides whether detune and width show.
  const unison = useSynthChoice(`${p}unison`);
  const line = useStudio(() => (kind === "sample" ? recordingsLine(k) : ""));
  const chooseKind = (next: OscKind) =>
    editNode((block) => {
      const choices = findSetting(descriptor, `${p}type`)?.choices ?? OSC_KINDS.map((e) => e.kind);
      block.params[`${p}type`] = choices[Math.max(0, choices.indexOf(next))] ?? next;
    });
  return (
    <Card title={translate("Osc {n}", { n: k })}>
      <KindChooser kind={kind} onChoose={chooseKind} />
      {kind === "analog" && (
        <>
          <SynthChoice name={`${p}wave`} />
          <div className="se-knobs">
            <SynthKnob name={`${p}shape`} />
          </div>
        </>
      )}
      {kind === "wavetable" && (
        <>
          <div className="se-row">
            <SynthChoice name={`${p}table`} menu />
            {wavetable(k)}
          </div>
          <div className="se-knobs">
            <SynthKnob name={`${p}position`} size={64} />
            <SynthKnob name={`${p}warpAmount`} />
          </div>
          <SynthChoice name={`${p}warp`} menu />
        </>
      )}
      {kind === "fm" && (
        <>
          <SynthChoice name={`${p}fmRatio`} menu />
          <div className="se-knobs">
            <SynthKnob name={`${p}fmAmount`} size={56} />
            <SynthKnob name={`${p}fmFine`} />
            <SynthKnob name={`${p}fmFeedback`} />
            <SynthKnob name={`${p}fmDecay`} />
            <SynthKnob name={`${p}fmSustain`} />
          </div>
        </>
      )}
      {kind === "sample" && (
        <>
          <p className="hint">{line}</p>
          <SynthChoice name={`${p}playMode`} />
          <div className="se-knobs">
            <SynthKnob name={`${p}start`} />
          </div>
        </>
      )}
      <SynthChoice name={`${p}octave`} menu />
      <div className="se-knobs">
        <SynthKnob name={`${p}semi`} />
        <SynthKnob name={`${p}fine`} />
        <SynthKnob name={`${p}level`} />
        <SynthKnob name={`${p}pan`} />
      </div>
      <SynthChoice name={`${p}unison`} menu />
      {(kind === "analog" || kind === "wavetable") && <SynthChoice name={`${p}phase`} />}
      <div className="se-knobs">
        {unison !== undefined && unison !== "1" && (
          <>
            <SynthKnob name={`${p}detune`} />
            <SynthKnob name={`${p}width`} />
          </>
        )}
        {k > 1 && <SynthKnob name={`${p}ring`} label={translate("Ring with Osc 1")} />}
      </div>
      {k > 1 && kind !== "sample" && (
        <SynthChoice name={`${p}sync`} label={translate("Sync to Osc 1")} />
      )}
    </Card>
  );
});

interface FmCardProps {
  n: number;
  /** The active oscillators' kinds joined by blanks: recordings cannot be shaped. */
  kinds: string;
  descriptor: ModuleDescriptor | undefined;
  editNode: (change: (node: Json) => void) => void;
}

// Draws again when the routes make another pattern, not with each route knob's move.
const FmCard = memo(function FmCard({ n, kinds, descriptor, editNode }: FmCardProps) {
  const { params } = useEditor();
  const current = useSettingsOf(params, fmRouteNames(n), (stored) =>
    currentPattern({ params: stored }, descriptor, n),
  );
  const [open, setOpen] = useState(current !== "additive");
  const title = translate("Oscillators shaping each other (FM)");
  const hint = translate(
    "An oscillator can bend another one's waveform: brighter, glassy, metallic tones. At level 0 it is not heard itself, only through the one it shapes. Recordings cannot be shaped.",
  );
  if (!open)
    return (
      <Card wide title={title} hint={hint}>
        <button onClick={() => setOpen(true)}>{translate("Show the connections")}</button>
      </Card>
    );
  const sampled = kinds.split(" ");
  const oscs = upTo(n);
  return (
    <Card wide title={title} hint={hint}>
      <div className="se-patterns" role="radiogroup" aria-label={title}>
        {FM_PATTERNS.map((pattern) => (
          <button
            key={pattern}
            role="radio"
            aria-checked={pattern === current}
            className={pattern === current ? "se-pattern on" : "se-pattern"}
            onClick={() => editNode((block) => applyPattern(block, descriptor, pattern, n))}
          >
            <PatternDiagram pattern={pattern} n={n} />
            <span>{synthChoiceLabel(pattern)}</span>
          </button>
        ))}
      </div>
      <table className="se-routes">
        <thead>
          <tr>
            <th />
            {oscs.map((k) => (
              <th key={k}>{translate("Osc {n}", { n: k })}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {oscs.map((to) => (
            <tr key={to}>
              <th>{translate("into Osc {to}", { to })}</th>
              {oscs.map((from) => (
                <td key={from}>
                  {from === to || sampled[to - 1] === "sample" ? (
                    "—"
                  ) : (
                    <SynthKnob name={`fm.${from}to${to}`} label="" size={30} />
                  )}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </Card>
  );
});

const NO_TABLES: readonly Json[] = [];

/** The files of the block's imported wavetables. */
function tablesOf(project: Project | null, node: string): readonly Json[] {
  const block = project === null ? undefined : nodesOf(project).find((n) => n?.id === node);
  const tables: unknown = block?.data?.wavetables;
  return Array.isArray(tables) ? tables : NO_TABLES;
}

export function OscillatorsTab(props: OscillatorsProps) {
  const { layout, descriptor, editNode } = props;
  const { node } = useEditor();
  const tables = useStudio((s) => tablesOf(s.project, node));
  const active = layout.kinds.slice(0, layout.oscillators);
  const cards: LaterCard[] = active.map((kind, index) => ({
    key: `osc${index}`,
    card: (
      <OscillatorCard
        k={index + 1}
        kind={kind}
        recordingsLine={props.recordingsLine}
        descriptor={descriptor}
        editNode={editNode}
        wavetable={props.wavetable}
      />
    ),
  }));
  cards.push({
    key: "sub",
    card: (
      <Card title={translate("Sub and noise")}>
        <SynthChoice name="sub.wave" />
        <SynthChoice name="sub.octave" />
        <SynthChoice name="noise.type" />
        <div className="se-knobs">
          <SynthKnob name="sub.level" label={translate("Sub")} />
          <SynthKnob name="noise.level" label={translate("Noise")} />
        </div>
      </Card>
    ),
  });
  active.forEach((kind, index) => {
    if (kind === "sample")
      cards.push({
        key: `rec${index}`,
        wide: true,
        card: (
          <Card wide title={translate("Osc {n} recordings", { n: index + 1 })}>
            {props.recordings(index + 1)}
          </Card>
        ),
      });
  });
  if (active.includes("wavetable") && tables.length > 0)
    cards.push({
      key: "tables",
      wide: true,
      card: (
        <Card
          wide
          title={translate("Your tables")}
          hint={translate(
            "WAV files of single cycles (2048 samples each) one after the other, as most wavetable synths use.",
          )}
        >
          <ol className="se-tables">
            {tables.map((file, index) => (
              <li key={index}>{String(file).split(/[\\/]/).pop()}</li>
            ))}
          </ol>
        </Card>
      ),
    });
  if (layout.oscillators > 1)
    cards.push({
      key: "fm",
      wide: true,
      card: (
        <FmCard
          n={layout.oscillators}
          kinds={active.join(" ")}
          descriptor={descriptor}
          editNode={editNode}
        />
      ),
    });
  return <CardsInView cards={cards} />;
}
