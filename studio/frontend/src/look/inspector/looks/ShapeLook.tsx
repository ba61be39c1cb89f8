// The look of a rectangle or a circle.
import { isObject } from "../../../model/types";
import { CheckRow, ColourBox, InspectorSection, Row } from "../fields";
import { FillEditor } from "../FillEditor";
import { num } from "../useLayer";
import { type EditorProps, Num } from "./shared";

export function ShapeLook({ layer, change }: EditorProps) {
  const stroke = isObject(layer.stroke) ? layer.stroke : null;
  return (
    <InspectorSection title="Look">
      <Row label="Fill" under>
        <FillEditor value={layer.fill} onChange={(f) => change("fill", (l) => void (l.fill = f))} />
      </Row>
      {layer.type === "rect" && (
        <Num
          label="Rounded corners"
          value={num(layer.radius, 0)}
          min={0}
          onChange={(v) => change("radius", (l) => void (l.radius = v))}
        />
      )}
      <CheckRow
        label="Border"
        checked={stroke !== null}
        onChange={(on) =>
          change(null, (l) => {
            if (on) l.stroke = { color: "#ffffff", width: 1 };
            else delete l.stroke;
          })
        }
      />
      {stroke && (
        <>
          <ColourBox
            value={stroke.color}
            onChange={(c) => change("stroke.color", (l) => void (l.stroke.color = c))}
          />
          <Num
            label="Thickness"
            value={num(stroke.width, 1)}
            min={0}
            step={0.5}
            onChange={(v) => change("stroke.width", (l) => void (l.stroke.width = v))}
          />
        </>
      )}
    </InspectorSection>
  );
}
