// The look of a knob: drawn, a rotating image, a filmstrip or an animation.
import { useStudio } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { isObject } from "../../../model/types";
import { AssetChooser } from "../AssetChooser";
import { CheckRow, Choice, ColourBox, InspectorSection, NumberBox, Row, Select } from "../fields";
import { FillEditor } from "../FillEditor";
import { knobStyle, styleOf } from "../lookModel";
import { num } from "../useLayer";
import { type EditorProps, style, setStyle, Num, DragSensitivity } from "./shared";

export function KnobLookEditor(props: EditorProps) {
  const { layer, change } = props;
  const dir = useStudio((s) => s.dir) ?? "";
  const s = style(layer);
  const kind = typeof s.kind === "string" ? s.kind : "vector";
  const line = (
    key: "track" | "arc" | "pointer",
    label: string,
    shown: { color: string; width: number },
  ) => {
    const value = isObject(s[key]) ? { ...shown, ...s[key] } : shown;
    return (
      <Row label={label}>
        <ColourBox
          value={value.color}
          onChange={(c) => setStyle(change, key, { ...value, color: c })}
        />
        <NumberBox
          value={num(value.width, shown.width)}
          min={0}
          step={0.5}
          title="Thickness"
          onChange={(w) => setStyle(change, key, { ...value, width: w })}
        />
      </Row>
    );
  };
  const angle = Array.isArray(s.angle) ? s.angle : [-135, 135];
  return (
    <InspectorSection title="Knob">
      <Row label="Style" under>
        <Choice
          options={[
            { value: "vector", label: "Drawn" },
            { value: "rotate", label: "Rotating image" },
            { value: "filmstrip", label: "Filmstrip" },
            { value: "lottie", label: "Animation" },
          ]}
          value={kind}
          onChange={(k) => change(null, (l) => void (l.style = knobStyle(k)))}
        />
      </Row>
      {kind === "vector" && (
        <>
          <CheckRow
            label="Body"
            checked={isObject(s.body)}
            onChange={(on) =>
              change(null, (l) => {
                const st = styleOf(l);
                if (on)
                  st.body = {
                    fill: {
                      radial: [0.5, 0.35, 0.6],
                      stops: [
                        [0, "#3a3a44"],
                        [1, "#1d1d22"],
                      ],
                    },
                  };
                else delete st.body;
              })
            }
          />
          {isObject(s.body) && (
            <FillEditor
              value={s.body.fill ?? "#2a2a30"}
              onChange={(f) => change("style.body.fill", (l) => void (styleOf(l).body.fill = f))}
            />
          )}
          {line("track", "Track", { color: "#3a3a42", width: 4 })}
          {line("arc", "Value arc", { color: "#a855f7", width: 4 })}
          <CheckRow
            label="Pointer"
            checked={s.pointer !== false}
            onChange={(on) =>
              setStyle(change, "pointer", on ? { color: "#f2f2f2", width: 3 } : false)
            }
          />
          {s.pointer !== false && line("pointer", "Pointer", { color: "#f2f2f2", width: 3 })}
          <CheckRow
            label="Starts from the centre (bipolar)"
            checked={s.bipolar === true}
            onChange={(on) =>
              change("style.bipolar", (l) => {
                if (on) styleOf(l).bipolar = true;
                else delete styleOf(l).bipolar;
              })
            }
          />
        </>
      )}
      {(kind === "rotate" || kind === "filmstrip") && (
        <Row label={kind === "rotate" ? "Turning image" : "Image"} under>
          <AssetChooser
            dir={dir}
            value={s.image}
            kind="image"
            onChange={(src) => setStyle(change, "image", src)}
          />
        </Row>
      )}
      {kind === "rotate" && (
        <Row label="Still image under it" under>
          <AssetChooser
            dir={dir}
            value={s.base}
            kind="image"
            onChange={(src) => setStyle(change, "base", src)}
          />
          {typeof s.base === "string" && (
            <button
              className="ghost icon"
              title={translate("Remove")}
              onClick={() => change(null, (l) => void delete styleOf(l).base)}
            >
              ✕
            </button>
          )}
          <p className="hint">
            {translate("Optional: what must not turn (a skirt, a scale, the shadows).")}
          </p>
        </Row>
      )}
      {kind === "filmstrip" && (
        <>
          <Num
            label="Frames"
            value={num(s.frames, 64)}
            min={2}
            onChange={(v) => setStyle(change, "frames", Math.round(v))}
          />
          <Select
            value={s.orientation === "horizontal" ? "horizontal" : "vertical"}
            options={[
              ["vertical", translate("Vertical strip")],
              ["horizontal", translate("Horizontal strip")],
            ]}
            onChange={(v) => setStyle(change, "orientation", v)}
          />
        </>
      )}
      {kind === "lottie" && (
        <AssetChooser
          dir={dir}
          value={s.src}
          kind="lottie"
          onChange={(src) => setStyle(change, "src", src)}
        />
      )}
      {(kind === "vector" || kind === "rotate") && (
        <div className="grid-2">
          <Num
            label="From"
            value={num(angle[0], -135)}
            step={5}
            suffix="°"
            onChange={(v) => setStyle(change, "angle", [v, num(angle[1], 135)])}
          />
          <Num
            label="To"
            value={num(angle[1], 135)}
            step={5}
            suffix="°"
            onChange={(v) => setStyle(change, "angle", [num(angle[0], -135), v])}
          />
        </div>
      )}
      <DragSensitivity {...props} />
    </InspectorSection>
  );
}
