// The synth editor's own controls: a knob or a choice of one synth setting,
// written to the engine and then to the project, and cards to hold them. Each
// control reads its own setting through the editor's `SynthParams`, so an edit
// draws again only the controls whose setting it changed.
import { createContext, memo, useContext, type ReactNode } from "react";
import { settingValue } from "../../model/catalogue";
import type { Json, ModuleDescriptor, SettingDescriptor } from "../../model/types";
import { blockColor, formatSetting, isLogSetting } from "../catalogue";
import { Knob, type KnobMod } from "../inspector/Knob";
import { roundTo, writeNodeSetting, type SettingServices } from "../inspector/setting";
import { findSetting } from "./layout";
import { synthChoiceText, synthFieldLabel } from "./labels";
import { useSettingsOf, type SynthParams } from "./params";

/** What the editor's controls share; it changes only with the matrix or the catalogue. */
export interface EditorContext {
  /** The synth block's id. */
  node: string;
  descriptor: ModuleDescriptor | undefined;
  services: SettingServices;
  /** The block's settings, read by name. */
  params: SynthParams;
  /** The rings of each destination setting: the matrix slots in use that move it. */
  rings: ReadonlyMap<string, readonly KnobMod[]>;
  /** The settings the matrix can move: the choices of "mod1.dest". */
  destinations: ReadonlySet<string>;
  /** A press on a destination while a source is armed: true when it took the press. */
  pressDestination: (setting: string) => boolean;
}

export const SynthEditorContext = createContext<EditorContext | null>(null);

export const useEditor = (): EditorContext => {
  const context = useContext(SynthEditorContext);
  if (context === null) throw new Error("synth controls outside the synth editor");
  return context;
};

/** Writes one synth setting: a choice by its name, a number to 4 decimals. */
export function writeSynthSetting(
  services: SettingServices,
  node: string,
  setting: SettingDescriptor,
  value: number,
): Promise<void> {
  const choices = setting.choices ?? [];
  const stored =
    choices.length > 0
      ? (choices[Math.min(choices.length - 1, Math.max(0, Math.round(value)))] as string)
      : roundTo(value, 4);
  return writeNodeSetting(services, node, setting.name, value, stored);
}

export const SYNTH_COLOUR = blockColor("synth") ?? "#a855f7";

const NO_RINGS: readonly KnobMod[] = [];

/** A stored setting's value: its default while unset or unknown, 0 without a descriptor. */
export const valueIn = (
  params: Readonly<Record<string, Json>> | undefined,
  setting: SettingDescriptor | undefined,
): number => (setting === undefined ? 0 : settingValue({ params }, setting));

/** A setting's value on the synth block, drawn again only when that setting changes. */
export function useSynthSetting(name: string): number {
  const { params, descriptor } = useEditor();
  const setting = findSetting(descriptor, name);
  return useSettingsOf(params, [name], (stored) => valueIn(stored, setting));
}

/** The name of a choice setting's current choice (undefined without the setting). */
export function useSynthChoice(name: string): string | undefined {
  const value = useSynthSetting(name);
  return findSetting(useEditor().descriptor, name)?.choices?.[Math.round(value)];
}

export const SynthKnob = memo(function SynthKnob({
  name,
  label,
  size = 46,
}: {
  name: string;
  label?: string;
  size?: number;
}) {
  const { node, descriptor, services, rings, destinations, pressDestination } = useEditor();
  const setting = findSetting(descriptor, name);
  const value = useSynthSetting(name);
  if (!setting) return null;
  const destination = destinations.has(name);
  return (
    <div
      className={destination ? "se-knob mod-dest" : "se-knob"}
      data-mod-dest={destination ? name : undefined}
      onPointerDownCapture={(event) => {
        if (destination && pressDestination(name)) {
          event.stopPropagation();
          event.preventDefault();
        }
      }}
    >
      <Knob
        value={value}
        min={setting.min ?? 0}
        max={setting.max ?? 1}
        defaultValue={setting.default}
        size={size}
        log={isLogSetting(setting)}
        label={label === undefined ? synthFieldLabel(name) : label || undefined}
        display={formatSetting(setting, value)}
        color={SYNTH_COLOUR}
        mods={rings.get(name) ?? NO_RINGS}
        onChange={(v) => void writeSynthSetting(services, node, setting, v)}
      />
    </div>
  );
});

export const SynthChoice = memo(function SynthChoice({
  name,
  label,
  menu = false,
}: {
  name: string;
  label?: string;
  menu?: boolean;
}) {
  const { node, descriptor, services } = useEditor();
  const setting = findSetting(descriptor, name);
  const current = Math.round(useSynthSetting(name));
  if (!setting) return null;
  const choices = setting.choices ?? [];
  const choose = (index: number) => void writeSynthSetting(services, node, setting, index);
  const shown = label === undefined ? synthFieldLabel(name) : label;
  return (
    <div className="field se-choice">
      {shown !== "" && <label>{shown}</label>}
      {menu || choices.length > 5 ? (
        <select
          aria-label={shown || name}
          value={current}
          onChange={(event) => choose(Number(event.target.value))}
        >
          {choices.map((choice, index) => (
            <option key={choice} value={index}>
              {synthChoiceText(name, choice)}
            </option>
          ))}
        </select>
      ) : (
        <div className="options" role="radiogroup" aria-label={shown || name}>
          {choices.map((choice, index) => (
            <button
              key={choice}
              role="radio"
              aria-checked={index === current}
              className={index === current ? "option on" : "option"}
              onClick={() => choose(index)}
            >
              {synthChoiceText(name, choice)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
});

export function Card({
  title,
  hint,
  wide = false,
  children,
}: {
  title: string;
  hint?: string;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <section className={wide ? "se-card wide" : "se-card"} aria-label={title}>
      <h3>{title}</h3>
      {hint && <p className="hint">{hint}</p>}
      {children}
    </section>
  );
}
