// The synth's short summary in the block inspector, with the way into its editor.
import { useServices, useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import type { Json } from "../../model/types";
import { kindName } from "./KindChooser";
import { kindsText, synthDescriptor, synthLayout, type SynthLayout } from "./layout";

export function summaryText(layout: SynthLayout): string {
  const filters = ["no filter", "1 filter", "2 filters"][layout.filters] ?? "2 filters";
  const lfos = layout.lfos === 1 ? translate("1 LFO") : translate("{n} LFOs", { n: layout.lfos });
  return `${kindsText(layout, kindName)}, ${translate(filters)}, ${lfos}`;
}

export function SynthSummary({ node }: { node: Json }) {
  const { store } = useServices();
  const modules = useStudio((s) => s.modules);
  const layout = synthLayout(node, synthDescriptor(modules));
  return (
    <div className="synth-summary">
      <p className="hint">{summaryText(layout)}</p>
      <button className="primary wide" onClick={() => store.getState().openSynthEditor(node.id)}>
        {translate("Open the synth editor")}
      </button>
      <button
        className="ghost"
        onClick={() => store.getState().openSynthBuilder({ node: node.id })}
      >
        {translate("Assemble…")}
      </button>
    </div>
  );
}
