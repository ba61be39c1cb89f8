// Audio files dropped on the window go into a sampler when the project has
// one: the synth block open in the editor, else the selected one, else the
// first synth with a sample oscillator.
import type { BackendApi } from "../../bridge/api";
import { nodesOf } from "../../model/types";
import type { StudioStore } from "../../store/studio";
import { sampleOscillators, synthDescriptor } from "../synth/layout";
import { importSampleZones } from "./zones";

/** The block and oscillator dropped recordings go to, or null for none. */
export function dropTarget(store: StudioStore): { node: string; k: number } | null {
  const { project, modules, synthEditor, selectedNode } = store.getState();
  if (project === null) return null;
  const descriptor = synthDescriptor(modules);
  const samplers = nodesOf(project)
    .filter((node) => node?.type === "synth")
    .map((node) => ({ node: String(node.id), ks: sampleOscillators(node, descriptor) }))
    .filter((entry) => entry.ks.length > 0);
  const chosen =
    samplers.find((entry) => entry.node === synthEditor) ??
    samplers.find((entry) => entry.node === selectedNode) ??
    samplers[0];
  return chosen ? { node: chosen.node, k: chosen.ks[0] as number } : null;
}

/**
 * Imports dropped audio files into the chosen sampler; answers undefined when
 * the project has none (the bar plays the file instead), else the error or null.
 */
export async function dropIntoSampler(
  services: { api: Pick<BackendApi, "importSample">; store: StudioStore },
  paths: readonly string[],
): Promise<string | null | undefined> {
  const target = dropTarget(services.store);
  if (target === null) return undefined;
  return importSampleZones(services, target.node, target.k, paths);
}
