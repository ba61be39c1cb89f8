// The look of a switch or a button.
import { useStudio } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { isObject, type Json } from "../../../model/types";
import { AssetChooser } from "../AssetChooser";
import { Choice, InspectorSection, Row } from "../fields";
import { FillEditor } from "../FillEditor";
import { buttonPositions, buttonStyle, setButtonStyle } from "../lookModel";
import { setOrRemove } from "../model";
import { num } from "../useLayer";
import type { EditorProps } from "./shared";

export function ButtonLookEditor({ layer, change }: EditorProps) {
  const project = useStudio((s) => s.project);
  const dir = useStudio((s) => s.dir) ?? "";
  if (!project) return null;
  const positions = buttonPositions(layer, project);
  const states: Json[] = Array.isArray(layer.states) ? layer.states : [];
  const current = buttonStyle(layer);
  const translated = (p: string) => (p === "Off" || p === "On" ? p : p);
  return (
    <InspectorSection title={layer.type === "switch" ? "Switch" : "Button"}>
      <Row label="Behaviour">
        <Choice
          options={[
            { value: "toggle", label: "Click to switch" },
            { value: "momentary", label: "On while held" },
          ]}
          value={layer.mode === "momentary" ? "momentary" : "toggle"}
          onChange={(m) => change("mode", (l) => setOrRemove(l, "mode", m, "toggle"))}
        />
      </Row>
      <Row label="Style">
        <Choice<"simple" | "colours" | "images">
          options={[
            { value: "simple", label: "Simple" },
            { value: "colours", label: "Colours" },
            { value: "images", label: "Images" },
          ]}
          value={current === "pill" ? "simple" : current === "images" ? "images" : "colours"}
          onChange={(s) => change(null, (l) => setButtonStyle(l, s, positions.length))}
        />
      </Row>
      {states.map((state, index) =>
        index < positions.length && isObject(state) ? (
          <Row key={index} label={translated(positions[index] as string)} under>
            {state.type === "image" ? (
              <AssetChooser
                dir={dir}
                value={state.src}
                kind="image"
                onChange={(src) => change(null, (l) => void (l.states[index].src = src))}
              />
            ) : (
              <FillEditor
                value={state.fill}
                onChange={(f) =>
                  change(`states.${index}.fill`, (l) => void (l.states[index].fill = f))
                }
              />
            )}
          </Row>
        ) : null,
      )}
      {states.length > 0 && states.length !== positions.length && (
        <p className="warning positions">
          {translate("This control has {n} positions: one picture per position.", {
            n: positions.length,
          })}
        </p>
      )}
      <p className="hint">
        {translate("Clicking switches to the next position.")} {num(layer.w, 60)}×{num(layer.h, 26)}
      </p>
    </InspectorSection>
  );
}
