// The synth editor's head: the header with its tabs, and the modulation
// sources to drag or arm. Each draws again only when what it shows changes.
import { memo, type PointerEvent as ReactPointerEvent } from "react";
import { translate } from "../../i18n/language";
import { BlockIcon } from "../catalogue";
import { kindName } from "./KindChooser";
import { kindsText, type SynthLayout } from "./layout";
import { synthChoiceLabel } from "./labels";
import { sourceColour } from "./matrix";

export type SynthTab = "oscillators" | "filters" | "envelopes" | "lfos" | "matrix" | "voice";

/** The editor's header: back to the chain, the block's name and kinds, the tabs and "Assemble…". */
export const EditorHead = memo(function EditorHead({
  title,
  layout,
  shown,
  onTab,
  onClose,
  onAssemble,
}: {
  title: string;
  layout: SynthLayout;
  shown: SynthTab;
  onTab: (tab: SynthTab) => void;
  onClose: () => void;
  onAssemble: () => void;
}) {
  return (
    <header className="se-head">
      <button className="ghost" onClick={onClose}>
        {`‹ ${translate("Chain")}`}
      </button>
      <BlockIcon type="synth" size={26} />
      <strong>{title}</strong>
      <span className="hint">{kindsText(layout, kindName)}</span>
      <nav className="se-tabs" role="tablist">
        {offeredTabs(layout).map(([key, label]) => (
          <button
            key={key}
            role="tab"
            aria-selected={key === shown}
            className={key === shown ? "tab on" : "tab"}
            onClick={() => onTab(key)}
          >
            {label}
          </button>
        ))}
      </nav>
      <span className="spacer" />
      <button onClick={onAssemble}>{translate("Assemble…")}</button>
    </header>
  );
});

/** The tabs the layout offers, with their names. */
export function offeredTabs(layout: SynthLayout): [SynthTab, string][] {
  const offered: [SynthTab, string, boolean][] = [
    ["oscillators", translate("Oscillators"), true],
    ["filters", translate("Filters"), layout.filters > 0],
    ["envelopes", translate("Envelopes"), true],
    ["lfos", translate("LFOs"), layout.lfos > 0],
    ["matrix", translate("Matrix"), true],
    ["voice", translate("Voice"), true],
  ];
  return offered.filter(([, , on]) => on).map(([key, label]) => [key, label]);
}

/** The modulation sources to drag or arm, and the matrix's refusal when one could not be placed. */
export const SourceChips = memo(function SourceChips({
  sources,
  armed,
  error,
  onPress,
}: {
  sources: readonly string[];
  armed: string | null;
  error: string | null;
  onPress: (source: string, event: ReactPointerEvent) => void;
}) {
  return (
    <div className="se-sources">
      <span className="hint">
        {armed === null
          ? translate("Drag onto a knob to move it:")
          : translate("Now click the knob to move")}
      </span>
      {sources.map((source) => (
        <button
          key={source}
          className={armed === source ? "se-chip armed" : "se-chip"}
          data-source={source}
          style={{ borderColor: sourceColour(source), color: sourceColour(source) }}
          onPointerDown={(event) => onPress(source, event)}
        >
          {synthChoiceLabel(source) ?? source}
        </button>
      ))}
      {error && <span className="hint error">{error}</span>}
    </div>
  );
});
