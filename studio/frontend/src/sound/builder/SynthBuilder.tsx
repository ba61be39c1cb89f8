// The dialog that builds a new synth or reassembles one: a starting sound,
// the oscillators and their kinds, and the parts the synth has.
import { useState, type ReactNode } from "react";
import { Modal } from "../../frame/Modal";
import { translate } from "../../i18n/language";
import type { SynthLayout } from "../synth/layout";
import { OSC_KINDS } from "../synth/layout";
import { KindChooser, kindColour, kindName } from "../synth/KindChooser";
import type { BuilderResult } from "./builder";
import { soundLayout } from "./builder";
import { STARTING_SOUNDS } from "./sounds";
import { SynthFlow } from "./SynthFlow";

interface Option<T> {
  value: T;
  label: string;
}

function Options<T>({
  options,
  value,
  onChoose,
  label,
}: {
  options: Option<T>[];
  value: T;
  onChoose: (value: T) => void;
  label: string;
}) {
  return (
    <div className="options" role="radiogroup" aria-label={label}>
      {options.map((option) => (
        <button
          key={String(option.value)}
          role="radio"
          aria-checked={option.value === value}
          className={option.value === value ? "option on" : "option"}
          onClick={() => onChoose(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

const counts = (from: number, to: number): Option<number>[] =>
  Array.from({ length: to - from + 1 }, (_, i) => ({ value: from + i, label: String(from + i) }));

function Part({ label, hint, children }: { label: string; hint: string; children: ReactNode }) {
  return (
    <>
      <span className="part-label">{label}</span>
      <div className="part-control">{children}</div>
      <span className="hint">{hint}</span>
    </>
  );
}

export interface SynthBuilderProps {
  initial: SynthLayout | null;
  onDone: (result: BuilderResult) => void;
  onClose: () => void;
}

export function SynthBuilder({ initial, onDone, onClose }: SynthBuilderProps) {
  const [sound, setSound] = useState<string | null>(initial ? null : "init");
  const [layout, setLayout] = useState<SynthLayout>(initial ?? soundLayout("init"));
  const change = (fields: Partial<SynthLayout>) =>
    setLayout((current) => ({ ...current, ...fields }));
  const chooseSound = (id: string | null) => {
    setSound(id);
    setLayout(id === null ? (initial ?? soundLayout("init")) : soundLayout(id));
  };
  const soundButton = (id: string | null, content: ReactNode, title?: string) => (
    <button
      key={id ?? "keep"}
      className={sound === id ? "sound on" : "sound"}
      aria-pressed={sound === id}
      title={title}
      onClick={() => chooseSound(id)}
    >
      {content}
    </button>
  );
  return (
    <Modal className="modal synth-builder" onClose={onClose}>
      <h2>{translate(initial ? "Assemble the synth" : "Build a synth")}</h2>
      <p className="hint">
        {translate(
          "Choose a starting sound, then what each oscillator is and which parts the synth has. You can come back here at any time: nothing you set is lost.",
        )}
      </p>
      <h3>{translate("Starting sound")}</h3>
      <div className="sounds">
        {initial && soundButton(null, translate("Keep my sound"))}
        {STARTING_SOUNDS.map((entry) =>
          soundButton(
            entry.id,
            <>
              {entry.kinds.map((kind, index) => (
                <span key={index} className="kind-dot" style={{ background: kindColour(kind) }} />
              ))}
              {translate(entry.name)}
            </>,
            entry.kinds.map(kindName).join(" + "),
          ),
        )}
      </div>
      <h3>{translate("Oscillators")}</h3>
      <Options
        label={translate("Oscillators")}
        options={counts(1, 6)}
        value={layout.oscillators}
        onChoose={(oscillators) => change({ oscillators })}
      />
      <div className="osc-rows">
        {layout.kinds.slice(0, layout.oscillators).map((kind, index) => (
          <div key={index} className="osc-row">
            <span>{translate("Osc {n}", { n: index + 1 })}</span>
            <KindChooser
              kind={kind}
              onChoose={(next) =>
                change({ kinds: layout.kinds.map((k, i) => (i === index ? next : k)) })
              }
            />
          </div>
        ))}
      </div>
      <div className="kind-list">
        {OSC_KINDS.map((entry) => (
          <div key={entry.kind} className="kind-entry">
            <span className="kind-dot" style={{ background: entry.colour }} />
            <strong>{translate(entry.name)}</strong> <span>{translate(entry.blurb)}</span>
          </div>
        ))}
      </div>
      <h3>{translate("Parts")}</h3>
      <div className="parts">
        <Part
          label={translate("Filters")}
          hint={translate("Filters darken, brighten or color the sound.")}
        >
          <Options
            label={translate("Filters")}
            options={counts(0, 2)}
            value={layout.filters}
            onChoose={(filters) => change({ filters })}
          />
          {layout.filters === 2 && (
            <Options
              label={translate("Routing")}
              options={[
                { value: "serial" as const, label: translate("Series") },
                { value: "parallel" as const, label: translate("Parallel") },
              ]}
              value={layout.routing}
              onChoose={(routing) => change({ routing })}
            />
          )}
        </Part>
        <Part
          label={translate("Envelopes")}
          hint={translate("Envelopes shape how a note changes from start to end.")}
        >
          <Options
            label={translate("Envelopes")}
            options={[
              { value: 1, label: translate("Volume only") },
              { value: 2, label: "+1" },
              { value: 3, label: "+2" },
            ]}
            value={layout.envelopes}
            onChoose={(envelopes) => change({ envelopes })}
          />
        </Part>
        <Part
          label={translate("LFOs")}
          hint={translate("LFOs add movement: vibrato, wobble, slow sweeps.")}
        >
          <Options
            label={translate("LFOs")}
            options={counts(0, 3)}
            value={layout.lfos}
            onChoose={(lfos) => change({ lfos })}
          />
        </Part>
        <Part
          label={translate("Modulation matrix")}
          hint={translate("Lets any envelope, LFO, velocity or key move any knob.")}
        >
          <Options
            label={translate("Modulation matrix")}
            options={[
              { value: false, label: translate("Off") },
              { value: true, label: translate("On") },
            ]}
            value={layout.matrix}
            onChoose={(matrix) => change({ matrix })}
          />
        </Part>
      </div>
      <SynthFlow layout={layout} />
      <div className="actions">
        <button className="ghost" onClick={onClose}>
          {translate("Cancel")}
        </button>
        <button className="primary" onClick={() => onDone({ preset: sound, layout })}>
          {translate(initial ? "Apply" : "Create the synth")}
        </button>
      </div>
    </Modal>
  );
}
