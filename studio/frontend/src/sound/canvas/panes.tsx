// The places the Sound tab keeps for screens built on their own: the block
// inspector in the right-hand pane, and the synth editor and synth builder
// drawn over the tab. Each renders nothing until its screen is put here.
import { BlockInspector } from "../inspector/BlockInspector";

/** The right-hand pane's content: the selected block's inspector. */
export function InspectorPane() {
  return <BlockInspector />;
}

/** Drawn over the tab while the store's `synthEditor` names a block that exists. */
export function SynthEditorOverlay(_props: { node: string }) {
  return null;
}

/** Drawn over the tab while the store's `synthBuilder` is set. */
export function SynthBuilderOverlay(_props: { node: string | null }) {
  return null;
}
