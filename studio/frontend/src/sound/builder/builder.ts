// What the synth builder makes of a starting sound and a layout, and how its
// result lands in the project.
import { nodesOf, type ModuleDescriptor, type Project } from "../../model/types";
import type { StudioStore } from "../../store/studio";
import { addSource } from "../graph";
import { layoutSettings, type OscKind, type SynthLayout } from "../synth/layout";
import { STARTING_SOUNDS, type StartingSound } from "./sounds";

export interface BuilderResult {
  /** The starting sound, or null to keep the block's own settings. */
  preset: string | null;
  layout: SynthLayout;
}

const soundOf = (id: string, sounds: readonly StartingSound[]): StartingSound =>
  sounds.find((sound) => sound.id === id) ?? (sounds[0] as StartingSound);

const countOf = (value: string | number | undefined, fallback: number): number =>
  value === undefined || Number.isNaN(Number(value)) ? fallback : Number(value);

export function soundLayout(id: string, sounds = STARTING_SOUNDS): SynthLayout {
  const sound = soundOf(id, sounds);
  const settings = sound.settings;
  const hasEnv3 = Object.keys(settings).some((name) => name.startsWith("env3."));
  const kinds: OscKind[] = [...sound.kinds];
  while (kinds.length < 6) kinds.push("analog");
  return {
    oscillators: sound.kinds.length,
    kinds,
    filters: countOf(settings["layout.filters"], 1),
    envelopes: countOf(settings["layout.envelopes"], hasEnv3 ? 3 : 2),
    lfos: countOf(settings["layout.lfos"], 1),
    matrix: true,
    routing: "serial",
  };
}

export function soundSettings(id: string, layout: SynthLayout): Record<string, string | number> {
  return { ...soundOf(id, STARTING_SOUNDS).settings, ...layoutSettings(layout) };
}

/** Puts the builder's result into the project in one edit, then opens the synth editor on it. */
export function finishSynthBuilder(
  store: StudioStore,
  target: string | null,
  result: BuilderResult,
  modules: readonly ModuleDescriptor[],
): void {
  let id = target ?? "";
  store.getState().edit((project: Project) => {
    if (target === null) id = addSource(project, "synth", modules);
    const node = nodesOf(project).find((candidate) => candidate?.id === id);
    if (!node) return;
    if (target !== null && result.preset === null) {
      const kept = typeof node.params === "object" && node.params !== null ? node.params : {};
      node.params = { ...kept, ...layoutSettings(result.layout) };
    } else {
      node.params = soundSettings(result.preset ?? "init", result.layout);
    }
  });
  const state = store.getState();
  state.openSynthBuilder(null);
  state.selectNode(id);
  state.openSynthEditor(id);
}
