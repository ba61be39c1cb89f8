// The box of a drop-down or a number box.
import { translate } from "../../../i18n/language";
import { CheckRow, InspectorSection, Row } from "../fields";
import { FillEditor } from "../FillEditor";
import { num } from "../useLayer";
import { type EditorProps, style, setStyle, Num, DragSensitivity } from "./shared";

export function BoxLook(props: EditorProps) {
  const { layer, change } = props;
  const menu = layer.type === "menu";
  const s = style(layer);
  return (
    <InspectorSection title={menu ? "Drop-down" : "Number box"}>
      <Row label="Background" under>
        <FillEditor
          value={s.background ?? (menu ? "#2a2d33" : "#18181c")}
          onChange={(f) => setStyle(change, "background", f)}
        />
      </Row>
      <Num
        label="Corners"
        value={num(s.radius, Math.round(0.25 * Math.min(num(layer.w, 0), num(layer.h, 0))))}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      {menu ? (
        <CheckRow
          label="Arrow"
          checked={s.arrow !== false}
          onChange={(on) => setStyle(change, "arrow", on)}
        />
      ) : (
        <DragSensitivity {...props} />
      )}
      <p className="hint">
        {translate(
          menu
            ? "Click shows all the options of the control."
            : "Drag up or down to change the value; double-click resets it.",
        )}
      </p>
    </InspectorSection>
  );
}
