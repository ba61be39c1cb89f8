// The look of a row of options.
import { translate } from "../../../i18n/language";
import { ColourBox, InspectorSection, Row } from "../fields";
import { FillEditor } from "../FillEditor";
import { num } from "../useLayer";
import { type EditorProps, style, setStyle, Num, DirectionRow } from "./shared";

export function SegmentedLook({ layer, change }: EditorProps) {
  const s = style(layer);
  return (
    <InspectorSection title="Options">
      <DirectionRow layer={layer} change={change} horizontalFirst />
      <Row label="Option" under>
        <FillEditor value={s.fill ?? "#232329"} onChange={(f) => setStyle(change, "fill", f)} />
      </Row>
      <Row label="Active option" under>
        <FillEditor
          value={s.activeFill ?? "#a855f7"}
          onChange={(f) => setStyle(change, "activeFill", f)}
        />
      </Row>
      <ColourBox value={s.color ?? "#a6a6b2"} onChange={(c) => setStyle(change, "color", c)} />
      <ColourBox
        value={s.activeColor ?? "#1a1006"}
        onChange={(c) => setStyle(change, "activeColor", c)}
      />
      <Num
        label="Corners"
        value={num(s.radius, 5)}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      <Num label="Gap" value={num(s.gap, 2)} min={0} onChange={(v) => setStyle(change, "gap", v)} />
      <Num
        label="Text size"
        value={num(layer.size, 12)}
        min={4}
        onChange={(v) => change("size", (l) => void (l.size = v))}
      />
      <p className="hint">
        {translate("One button per option of the control; the active one lights up.")}
      </p>
    </InspectorSection>
  );
}
