// The places the Sound tab keeps for screens built on their own: the block
// inspector in the right-hand pane, and the synth editor and synth builder
// drawn over the tab.
import { useServices } from "../../frame/context";
import { BuilderOverlay } from "../builder";
import { BlockInspector } from "../inspector/BlockInspector";
import { SynthEditor } from "../synth/SynthEditor";
import { recordingsLine, SampleZones } from "../zones/SampleZones";
import { zonesOf } from "../zones/zones";
import "../synth";
import "../synth/synth.css";

/** The right-hand pane's content: the selected block's inspector. */
export function InspectorPane() {
  return <BlockInspector />;
}

/** Drawn over the tab while the store's `synthEditor` names a block that exists. */
export function SynthEditorOverlay({ node }: { node: string }) {
  const { store } = useServices();
  return (
    <SynthEditor
      key={node}
      node={node}
      onClose={() => store.getState().openSynthEditor(null)}
      onAssemble={() => store.getState().openSynthBuilder({ node })}
      recordings={(k) => <SampleZones node={node} k={k} />}
      recordingsLine={(k) => recordingsLine(zonesOf(store.getState().project, node, k))}
    />
  );
}

/** Drawn over the tab while the store's `synthBuilder` is set. */
export function SynthBuilderOverlay({ node }: { node: string | null }) {
  return <BuilderOverlay node={node} />;
}
