// One button per oscillator kind, with its colour, its name and its blurb.
import { translate } from "../../i18n/language";
import { OSC_KINDS, type OscKind } from "./layout";

export function KindChooser({
  kind,
  onChoose,
}: {
  kind: OscKind;
  onChoose: (kind: OscKind) => void;
}) {
  return (
    <div className="options kind-chooser" role="radiogroup">
      {OSC_KINDS.map((entry) => (
        <button
          key={entry.kind}
          role="radio"
          aria-checked={entry.kind === kind}
          className={entry.kind === kind ? "option on" : "option"}
          title={translate(entry.blurb)}
          onClick={() => onChoose(entry.kind)}
        >
          <span className="kind-dot" style={{ background: entry.colour }} />
          {translate(entry.name)}
        </button>
      ))}
    </div>
  );
}

export const kindName = (kind: OscKind): string =>
  translate(OSC_KINDS.find((entry) => entry.kind === kind)?.name ?? kind);

export const kindColour = (kind: OscKind): string =>
  OSC_KINDS.find((entry) => entry.kind === kind)?.colour ?? "#a3a7af";
