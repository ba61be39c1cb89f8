// The path a note takes through the synth being built, and what moves it.
import { translate } from "../../i18n/language";
import { kindsText, type SynthLayout } from "../synth/layout";
import { kindName } from "../synth/KindChooser";

export function movingParts(layout: SynthLayout): string[] {
  const parts: string[] = [];
  if (layout.envelopes === 2) parts.push(translate("1 envelope"));
  if (layout.envelopes === 3) parts.push(translate("{n} envelopes", { n: 2 }));
  if (layout.lfos === 1) parts.push(translate("1 LFO"));
  if (layout.lfos > 1) parts.push(translate("{n} LFOs", { n: layout.lfos }));
  if (layout.matrix) parts.push(translate("Modulation matrix"));
  return parts;
}

function filterBox(layout: SynthLayout): string | null {
  if (layout.filters === 0) return null;
  if (layout.filters === 1) return translate("Filter");
  return translate(layout.routing === "parallel" ? "2 filters in parallel" : "2 filters in series");
}

export function SynthFlow({ layout }: { layout: SynthLayout }) {
  const filter = filterBox(layout);
  const boxes = [kindsText(layout, kindName), ...(filter ? [filter] : [])];
  boxes.push(translate("Volume envelope"), translate("Output"));
  const moving = movingParts(layout);
  return (
    <div className="synth-flow">
      <div className="flow-path">
        {boxes.map((box, index) => (
          <span key={index} className="flow-step">
            {index > 0 && <span className="flow-arrow">{"→"}</span>}
            <span className="flow-box">{box}</span>
          </span>
        ))}
      </div>
      {moving.length > 0 && (
        <p className="hint flow-moving">{`${translate("Moving it:")} ${moving.join(", ")}`}</p>
      )}
    </div>
  );
}
