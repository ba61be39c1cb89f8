// The synth builder as the Sound tab opens it: for a new block (from the
// palette) or for an existing synth ("Assemble…").
import { useServices, useStudio } from "../../frame/context";
import { nodesOf } from "../../model/types";
import { synthDescriptor, synthLayout } from "../synth/layout";
import { finishSynthBuilder } from "./builder";
import { SynthBuilder } from "./SynthBuilder";

export function BuilderOverlay({ node }: { node: string | null }) {
  const { store } = useServices();
  const modules = useStudio((s) => s.modules);
  const target = useStudio((s) =>
    node === null || s.project === null
      ? undefined
      : nodesOf(s.project).find((candidate) => candidate?.id === node),
  );
  const initial = target ? synthLayout(target, synthDescriptor(modules)) : null;
  return (
    <SynthBuilder
      key={node ?? ""}
      initial={initial}
      onClose={() => store.getState().openSynthBuilder(null)}
      onDone={(result) => finishSynthBuilder(store, target ? node : null, result, modules)}
    />
  );
}
