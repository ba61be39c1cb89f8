// The look of an animation.
import { useStudio } from "../../../frame/context";
import { isObject } from "../../../model/types";
import { AssetChooser } from "../AssetChooser";
import { CheckRow, InspectorSection } from "../fields";
import { num } from "../useLayer";
import { type EditorProps, Num } from "./shared";

export function LottieLook({ layer, change }: EditorProps) {
  const dir = useStudio((s) => s.dir) ?? "";
  return (
    <InspectorSection title="Animation">
      <AssetChooser
        dir={dir}
        value={layer.src}
        kind="lottie"
        onChange={(src) => change(null, (l) => void (l.src = src))}
      />
      <CheckRow
        label="Loop"
        checked={typeof layer.loop === "boolean" ? layer.loop : !isObject(layer.bind)}
        onChange={(on) => change("loop", (l) => void (l.loop = on))}
      />
      <Num
        label="Speed"
        value={num(layer.speed, 1)}
        min={0}
        step={0.1}
        onChange={(v) => change("speed", (l) => void (l.speed = v))}
      />
    </InspectorSection>
  );
}
