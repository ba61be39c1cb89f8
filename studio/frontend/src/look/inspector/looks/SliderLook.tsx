// The look of a slider.
import { useStudio } from "../../../frame/context";
import { isObject } from "../../../model/types";
import { AssetChooser } from "../AssetChooser";
import { Choice, InspectorSection, Row } from "../fields";
import { FillEditor } from "../FillEditor";
import { num } from "../useLayer";
import { type EditorProps, style, setStyle, Num, DirectionRow } from "./shared";

export function SliderLook({ layer, change }: EditorProps) {
  const dir = useStudio((s) => s.dir) ?? "";
  const s = style(layer);
  const w = num(layer.w, 0);
  const h = num(layer.h, 0);
  const thumb = isObject(layer.thumb) ? layer.thumb : null;
  const thumbKind = thumb === null ? "none" : thumb.type === "image" ? "image" : "circle";
  return (
    <InspectorSection title="Look">
      <DirectionRow layer={layer} change={change} tallIsVertical />
      <Row label="Track" under>
        <FillEditor value={s.track ?? "#2a2d33"} onChange={(f) => setStyle(change, "track", f)} />
      </Row>
      <Row label="Fill" under>
        <FillEditor value={s.fill ?? "#a855f7"} onChange={(f) => setStyle(change, "fill", f)} />
      </Row>
      <Num
        label="Thickness"
        value={num(s.thickness, Math.round(0.25 * Math.min(w, h)))}
        min={1}
        onChange={(v) => setStyle(change, "thickness", v)}
      />
      <Num
        label="Corners"
        value={num(s.radius, 0)}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      <Row label="Handle">
        <Choice
          options={[
            { value: "none", label: "None" },
            { value: "circle", label: "Circle" },
            { value: "image", label: "Image" },
          ]}
          value={thumbKind}
          onChange={(kind) =>
            change(null, (l) => {
              if (kind === "none") delete l.thumb;
              else if (kind === "circle")
                l.thumb = {
                  type: "ellipse",
                  w: 22,
                  h: 22,
                  fill: "#f2f2f2",
                  effects: [{ type: "dropShadow", opacity: 0.5, distance: 2, blur: 4 }],
                };
              else l.thumb = { type: "image", w: 28, h: 28 };
            })
          }
        />
      </Row>
      {thumb && (
        <div className="grid-2">
          <Num
            label="W"
            value={num(thumb.w, 20)}
            min={1}
            onChange={(v) => change("thumb.w", (l) => void (l.thumb.w = v))}
          />
          <Num
            label="H"
            value={num(thumb.h, 20)}
            min={1}
            onChange={(v) => change("thumb.h", (l) => void (l.thumb.h = v))}
          />
        </div>
      )}
      {thumbKind === "circle" && thumb && (
        <Row label="Handle colour" under>
          <FillEditor
            value={thumb.fill}
            onChange={(f) => change("thumb.fill", (l) => void (l.thumb.fill = f))}
          />
        </Row>
      )}
      {thumbKind === "image" && thumb && (
        <AssetChooser
          dir={dir}
          value={thumb.src}
          kind="image"
          onChange={(src) => change(null, (l) => void (l.thumb.src = src))}
        />
      )}
    </InspectorSection>
  );
}
