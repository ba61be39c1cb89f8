// The look of a preset button.
import { translate } from "../../../i18n/language";
import { InspectorSection, Row, Select } from "../fields";
import type { EditorProps } from "./shared";

export function PresetButtonLook({ layer, change }: EditorProps) {
  return (
    <InspectorSection title="Preset button">
      <Row label="Does">
        <Select
          value={typeof layer.action === "string" ? layer.action : "menu"}
          options={[
            ["prev", translate("Previous preset")],
            ["next", translate("Next preset")],
            ["save", translate("Save preset")],
            ["menu", translate("Open the preset menu")],
          ]}
          onChange={(v) => change("action", (l) => void (l.action = v))}
        />
      </Row>
      <p className="hint">
        {translate(
          "Its look is made of the layers inside it: double-click it on the canvas to restyle the icon, or add a background.",
        )}
      </p>
    </InspectorSection>
  );
}
