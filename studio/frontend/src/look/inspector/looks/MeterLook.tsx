// The look of a level meter.
import { useStudio } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { ColourBox, InspectorSection, Row, Select } from "../fields";
import { FillEditor } from "../FillEditor";
import { meterSources } from "../model";
import { num } from "../useLayer";
import { type EditorProps, style, setStyle, Num, DirectionRow } from "./shared";

export function MeterLook({ layer, change }: EditorProps) {
  const project = useStudio((s) => s.project);
  const modules = useStudio((s) => s.modules);
  const s = style(layer);
  return (
    <InspectorSection title="Level meter">
      <Row label="Shows">
        <Select
          value={typeof layer.source === "string" ? layer.source : "out.peak"}
          options={project ? meterSources(project, modules).map(([v, l]) => [v, translate(l)]) : []}
          onChange={(v) => change("source", (l) => void (l.source = v))}
        />
      </Row>
      <DirectionRow layer={layer} change={change} tallIsVertical />
      <Row label="Colours" under>
        <FillEditor
          value={
            s.fill ?? {
              linear: [0, 1, 0, 0],
              stops: [
                [0, "#3ddc84"],
                [0.75, "#f5d547"],
                [1, "#ff4d4d"],
              ],
            }
          }
          onChange={(f) => setStyle(change, "fill", f)}
        />
      </Row>
      <Row label="Background">
        <ColourBox
          value={s.background ?? "#0c0c0f"}
          onChange={(c) => setStyle(change, "background", c)}
        />
      </Row>
      <Num
        label="Corners"
        value={num(s.radius, 2)}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      <Num
        label="Fall"
        value={num(layer.fall, 30)}
        min={1}
        onChange={(v) => change("fall", (l) => void (l.fall = v))}
      />
    </InspectorSection>
  );
}
