// The look of a text: its font, size, colour and alignment.
import { translate } from "../../../i18n/language";
import { FontPicker } from "../../fonts/FontPicker";
import { CheckRow, Choice, ColourBox, InspectorSection, Row, Select } from "../fields";
import { marksEdited, setMarksEdited } from "../lookModel";
import { num } from "../useLayer";
import { type EditorProps, Num } from "./shared";

export function TextLookEditor({ path, layer, change }: EditorProps) {
  const kind = layer.type;
  return (
    <InspectorSection
      title={kind === "presetName" ? "Preset name" : kind === "label" ? "Value" : "Text"}
    >
      {kind !== "label" && kind !== "presetName" && (
        <textarea
          rows={2}
          value={typeof layer.text === "string" ? layer.text : ""}
          onChange={(e) => {
            const text = e.target.value;
            change("text", (l) => void (l.text = text));
          }}
        />
      )}
      {kind === "presetName" && (
        <>
          <p className="hint">
            {translate("Shows the current preset; clicking it opens the preset menu.")}
          </p>
          <CheckRow
            label="Mark edited presets with *"
            checked={marksEdited(layer)}
            onChange={(on) => change(null, (l) => setMarksEdited(l, on))}
          />
          <Row label="No preset">
            <input
              type="text"
              value={typeof layer.empty === "string" ? layer.empty : "Default"}
              onChange={(e) => {
                const text = e.target.value;
                change("empty", (l) => void (l.empty = text));
              }}
            />
          </Row>
        </>
      )}
      {kind === "label" && (
        <Row label="Shows">
          <Select
            value={typeof layer.format === "string" ? layer.format : "{text}"}
            options={[
              ["{text}", translate("Value")],
              ["{name}: {text}", translate("Name: value")],
              ["{percent}%", "%"],
              ["{name}", translate("Name")],
            ]}
            onChange={(v) => change("format", (l) => void (l.format = v))}
          />
        </Row>
      )}
      <Row label="Font">
        <FontPicker path={path} value={typeof layer.font === "string" ? layer.font : null} />
      </Row>
      <div className="grid-2">
        <Num
          label="Size"
          value={num(layer.size, 14)}
          min={1}
          onChange={(v) => change("size", (l) => void (l.size = v))}
        />
        <Num
          label="Spacing"
          value={num(layer.letterSpacing, 1)}
          min={0}
          step={0.05}
          onChange={(v) => change("letterSpacing", (l) => void (l.letterSpacing = v))}
        />
      </div>
      <Row label="Colour">
        <ColourBox
          value={layer.color ?? "#ffffff"}
          onChange={(c) => change("color", (l) => void (l.color = c))}
        />
      </Row>
      <Row label="Align">
        <Choice
          options={[
            { value: "left", label: "Left" },
            { value: "center", label: "Centre" },
            { value: "right", label: "Right" },
          ]}
          value={typeof layer.align === "string" ? layer.align : "center"}
          onChange={(v) => change("align", (l) => void (l.align = v))}
        />
      </Row>
      <Row>
        <Choice
          options={[
            { value: "top", label: "Top" },
            { value: "middle", label: "Middle" },
            { value: "bottom", label: "Bottom" },
          ]}
          value={typeof layer.valign === "string" ? layer.valign : "middle"}
          onChange={(v) => change("valign", (l) => void (l.valign = v))}
        />
      </Row>
    </InspectorSection>
  );
}
