// The look of a group: its content's scale and how its layers move together.
import { useServices } from "../../../frame/context";
import { keyNames } from "../../../frame/platform";
import { translate } from "../../../i18n/language";
import { InspectorSection } from "../fields";
import { groupScaled } from "../lookModel";
import type { EditorProps } from "./shared";

export function GroupLook({ layer, change }: EditorProps) {
  const { platform } = useServices();
  const scaled = groupScaled(layer);
  return (
    <InspectorSection title="Group">
      {scaled && (
        <div className="scaled">
          <span>{translate("Content scaled {x}% × {y}%", { x: scaled[0], y: scaled[1] })}</span>
          <button
            onClick={() =>
              change(null, (l) => {
                l.w = l.content[0];
                l.h = l.content[1];
                delete l.content;
              })
            }
          >
            {translate("Restore size")}
          </button>
        </div>
      )}
      <p className="hint">
        {keyNames(
          translate(
            "Layers inside a group move together and resize together; hold ⌥ while dragging a handle to resize the frame only. Drag layers onto the group in the list to put them inside.",
          ),
          platform,
        )}
      </p>
    </InspectorSection>
  );
}
