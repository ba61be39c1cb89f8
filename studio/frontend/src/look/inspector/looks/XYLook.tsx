// The look of an XY pad.
import { useStudio } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { controlsOf } from "../../../model/types";
import { ColourBox, InspectorSection, Row, Select } from "../fields";
import { FillEditor } from "../FillEditor";
import { setOrRemove } from "../model";
import { type EditorProps, style, setStyle } from "./shared";

export function XYLook({ layer, change }: EditorProps) {
  const project = useStudio((s) => s.project);
  const continuous = project
    ? controlsOf(project).filter((c) => !(Array.isArray(c.labels) && c.labels.length > 0))
    : [];
  const s = style(layer);
  const axis = (key: "paramX" | "paramY", label: string) => (
    <Row label={label}>
      <Select
        value={typeof layer[key] === "string" ? layer[key] : ""}
        options={[
          ["", translate("Nothing")],
          ...continuous.map((c): [string, string] => [c.id, c.name ?? c.id]),
        ]}
        onChange={(v) => change(key, (l) => setOrRemove(l, key, v, ""))}
      />
    </Row>
  );
  return (
    <InspectorSection title="XY pad">
      {axis("paramX", "Left ↔ right")}
      {axis("paramY", "Down ↕ up")}
      <Row label="Background" under>
        <FillEditor
          value={s.background ?? "#18181c"}
          onChange={(f) => setStyle(change, "background", f)}
        />
      </Row>
      <ColourBox value={s.lines ?? "#a855f755"} onChange={(c) => setStyle(change, "lines", c)} />
      <ColourBox value={s.grid ?? "#2a2d33"} onChange={(c) => setStyle(change, "grid", c)} />
      <p className="hint">
        {translate(
          "Dragging in the pad moves two controls at once. Lines and centre cross colours above.",
        )}
      </p>
    </InspectorSection>
  );
}
