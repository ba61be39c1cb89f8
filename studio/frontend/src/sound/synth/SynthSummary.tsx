// The synth's short summary in the block inspector, with the way into its editor.
import { memo } from "react";
import { useServices, useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import { nodesOf } from "../../model/types";
import { kindName } from "./KindChooser";
import { kindsText, synthDescriptor, synthLayout, type SynthLayout } from "./layout";

export function summaryText(layout: SynthLayout): string {
  const filters = ["no filter", "1 filter", "2 filters"][layout.filters] ?? "2 filters";
  const lfos = layout.lfos === 1 ? translate("1 LFO") : translate("{n} LFOs", { n: layout.lfos });
  return `${kindsText(layout, kindName)}, ${translate(filters)}, ${lfos}`;
}

/** Draws again when the summary changes, not with every edit of the block's settings. */
export const SynthSummary = memo(function SynthSummary({ id }: { id: string }) {
  const { store } = useServices();
  const summary = useStudio((s) => {
    const node = s.project === null ? undefined : nodesOf(s.project).find((n) => n?.id === id);
    return summaryText(synthLayout(node, synthDescriptor(s.modules)));
  });
  return (
    <div className="synth-summary">
      <p className="hint">{summary}</p>
      <button className="primary wide" onClick={() => store.getState().openSynthEditor(id)}>
        {translate("Open the synth editor")}
      </button>
      <button className="ghost" onClick={() => store.getState().openSynthBuilder({ node: id })}>
        {translate("Assemble…")}
      </button>
    </div>
  );
});
