// The synth editor's tabs other than the oscillators: filters, envelopes,
// LFOs, voice and the modulation matrix.
import { useMemo } from "react";
import { translate } from "../../i18n/language";
import type { Json, ModuleDescriptor } from "../../model/types";
import {
  Card,
  SynthChoice,
  SynthKnob,
  useEditor,
  useSynthSetting,
  writeSynthSetting,
} from "./controls";
import type { SettingServices } from "../inspector/setting";
import type { StudioStore } from "../../store/studio";
import { EnvelopeGraph } from "./graphs";
import { findSetting, type SynthLayout } from "./layout";
import { synthChoiceLabel, synthChoiceText } from "./labels";
import {
  clearSlot,
  MATRIX_SETTINGS,
  matrixSlots,
  slotInUse,
  sourceColour,
  SLOT_COUNT,
  type MatrixSlot,
} from "./matrix";
import { useSettingsOf } from "./params";

const upTo = (n: number) => Array.from({ length: n }, (_, i) => i + 1);

export function FiltersTab({ layout }: { layout: SynthLayout }) {
  return (
    <>
      {upTo(layout.filters).map((k) => (
        <Card key={k} title={translate("Filter {n}", { n: k })}>
          <SynthChoice name={`filter${k}.type`} menu />
          <div className="se-knobs">
            <SynthKnob name={`filter${k}.cutoff`} size={64} />
            <SynthKnob name={`filter${k}.resonance`} size={56} />
            <SynthKnob name={`filter${k}.drive`} />
            <SynthKnob name={`filter${k}.keyTrack`} />
            {layout.envelopes >= 2 && <SynthKnob name={`filter${k}.env`} />}
          </div>
        </Card>
      ))}
      {layout.filters === 2 && (
        <Card title={translate("Routing")}>
          <SynthChoice name="routing" label="" />
          {layout.routing === "parallel" && (
            <SynthKnob name="balance" label={translate("Filter 1 / 2")} />
          )}
        </Card>
      )}
    </>
  );
}

const ENVELOPES = [
  ["Volume envelope", "How each note's volume rises and falls."],
  ["Envelope 2", "Moves the filters (their Envelope 2 knob) and anything you route to it."],
  ["Envelope 3", "Free for the matrix: route it to any knob."],
] as const;

/** An envelope's card; its graph draws again with its own four settings. */
function EnvelopeCard({ k }: { k: number }) {
  const [title, hint] = ENVELOPES[k - 1] ?? ENVELOPES[2];
  const attack = useSynthSetting(`env${k}.attack`);
  const decay = useSynthSetting(`env${k}.decay`);
  const sustain = useSynthSetting(`env${k}.sustain`);
  const release = useSynthSetting(`env${k}.release`);
  return (
    <Card title={translate(title)} hint={translate(hint)}>
      <EnvelopeGraph attack={attack} decay={decay} sustain={sustain} release={release} />
      <div className="se-knobs">
        {["attack", "decay", "sustain", "release", "velocity"].map((field) => (
          <SynthKnob key={field} name={`env${k}.${field}`} />
        ))}
      </div>
    </Card>
  );
}

export function EnvelopesTab({ layout }: { layout: SynthLayout }) {
  return (
    <>
      {upTo(layout.envelopes).map((k) => (
        <EnvelopeCard key={k} k={k} />
      ))}
    </>
  );
}

/** An LFO's card: its rate, or its division while it follows the tempo. */
function LfoCard({ k }: { k: number }) {
  const synced = Math.round(useSynthSetting(`lfo${k}.sync`)) === 1;
  return (
    <Card
      title={translate("LFO {n}", { n: k })}
      hint={translate("Drag it onto any knob to make that knob move.")}
    >
      <SynthChoice name={`lfo${k}.shape`} menu />
      <SynthChoice name={`lfo${k}.mode`} />
      <SynthChoice name={`lfo${k}.sync`} label={translate("Sync to tempo")} />
      {synced && <SynthChoice name={`lfo${k}.division`} menu />}
      <div className="se-knobs">
        {!synced && <SynthKnob name={`lfo${k}.rate`} />}
        <SynthKnob name={`lfo${k}.fade`} />
      </div>
    </Card>
  );
}

export function LfosTab({ layout }: { layout: SynthLayout }) {
  return (
    <>
      {upTo(layout.lfos).map((k) => (
        <LfoCard key={k} k={k} />
      ))}
    </>
  );
}

export function VoiceTab() {
  return (
    <>
      <Card title={translate("Playing")}>
        <SynthChoice name="voices" menu />
        <SynthChoice name="mode" />
        <div className="se-knobs">
          <SynthKnob name="glide" />
          <SynthKnob name="bend" />
        </div>
      </Card>
      <Card title={translate("Output")}>
        <div className="se-knobs">
          <SynthKnob name="level" size={56} />
          <SynthKnob name="pan" />
          <SynthKnob name="tune" />
          <SynthKnob name="drift" />
        </div>
      </Card>
    </>
  );
}

function SourceSelect(props: {
  label: string;
  value: string;
  choices: string[];
  colour?: string;
  onChoose: (choice: string) => void;
}) {
  return (
    <select
      aria-label={props.label}
      value={props.value}
      style={props.colour ? { borderLeft: `3px solid ${props.colour}` } : undefined}
      onChange={(event) => props.onChoose(event.target.value)}
    >
      {props.choices.map((source) => (
        <option key={source} value={source}>
          {synthChoiceLabel(source) ?? source}
        </option>
      ))}
    </select>
  );
}

interface MatrixProps {
  layout: SynthLayout;
  descriptor: ModuleDescriptor | undefined;
  sources: string[];
  services: SettingServices & { store: StudioStore };
  editNode: (change: (node: Json) => void) => void;
}

export function MatrixTab({ layout, descriptor, sources, services, editNode }: MatrixProps) {
  const { node, params } = useEditor();
  // The slots as text, so that the rows draw again only when a slot changes.
  const slotsText = useSettingsOf(params, MATRIX_SETTINGS, (stored) =>
    JSON.stringify(matrixSlots({ params: stored }, descriptor)),
  );
  const slots = useMemo(() => JSON.parse(slotsText) as MatrixSlot[], [slotsText]);
  // Every row offers the same destinations: one list, drawn once.
  const destinations = useMemo(
    () =>
      (findSetting(descriptor, "mod1.dest")?.choices ?? []).map((dest) => (
        <option key={dest} value={dest}>
          {dest === "off" ? translate("Choose…") : synthChoiceText("mod1.dest", dest)}
        </option>
      )),
    [descriptor],
  );
  if (!layout.matrix)
    return (
      <div className="se-matrix-off">
        <h3>{translate("The modulation matrix is off")}</h3>
        <button
          className="primary"
          onClick={() =>
            editNode((block) => {
              block.params["layout.matrix"] = "on";
            })
          }
        >
          {translate("Turn it on")}
        </button>
      </div>
    );
  const used = slots.filter(slotInUse);
  const write = (name: string, value: number) => {
    const setting = findSetting(descriptor, name);
    if (setting) void writeSynthSetting(services, node, setting, value);
  };
  const choose = (name: string, choice: string) =>
    write(name, Math.max(0, (findSetting(descriptor, name)?.choices ?? []).indexOf(choice)));
  // A slot keeps showing a source whose part was switched off since, rather than "Off".
  const offered = (first: string, current: string) =>
    current === first || sources.includes(current)
      ? [first, ...sources]
      : [first, ...sources, current];
  const add = () =>
    editNode((block) => {
      const free = matrixSlots(block, descriptor).find((slot) => !slotInUse(slot));
      if (free) block.params[`mod${free.k}.source`] = sources[0] ?? "velocity";
    });
  return (
    <Card
      wide
      title={translate("Modulation matrix")}
      hint={translate(
        "Each row moves one knob with one source. Amount: how far, and which way. Scaled by: a second source that turns it up or down (the mod wheel, for a vibrato you play).",
      )}
    >
      <div className="se-matrix">
        <span>{translate("Source")}</span>
        <span />
        <span>{translate("Destination")}</span>
        <span>{translate("Amount")}</span>
        <span>{translate("Scaled by")}</span>
        <span />
        {used.map((slot) => (
          <div className="se-slot" key={slot.k} data-slot={slot.k}>
            <SourceSelect
              label={translate("Source")}
              value={slot.source}
              choices={offered("off", slot.source)}
              colour={sourceColour(slot.source)}
              onChoose={(choice) => choose(`mod${slot.k}.source`, choice)}
            />
            <span>{"→"}</span>
            <select
              aria-label={translate("Destination")}
              value={slot.dest}
              onChange={(event) => choose(`mod${slot.k}.dest`, event.target.value)}
            >
              {destinations}
            </select>
            <span className="se-amount">
              <input
                type="range"
                aria-label={translate("Amount")}
                min={-1}
                max={1}
                step={0.01}
                value={slot.amount}
                onChange={(event) => write(`mod${slot.k}.amount`, Number(event.target.value))}
                onDoubleClick={() => write(`mod${slot.k}.amount`, 0.5)}
              />
              {`${Math.round(slot.amount * 100)}%`}
            </span>
            <SourceSelect
              label={translate("Scaled by")}
              value={slot.via}
              choices={offered("none", slot.via)}
              onChoose={(choice) => choose(`mod${slot.k}.via`, choice)}
            />
            <button
              className="ghost"
              title={translate("Remove")}
              onClick={() => editNode((block) => clearSlot(block, slot.k))}
            >
              {"✕"}
            </button>
          </div>
        ))}
      </div>
      <button disabled={used.length >= SLOT_COUNT} onClick={add}>
        {`+ ${translate("Add a modulation")}`}
      </button>
    </Card>
  );
}
