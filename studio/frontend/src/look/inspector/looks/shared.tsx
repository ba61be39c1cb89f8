// What the layer kinds' look editors share: their props, the layer's style and
// the small rows they are built from.
import type { Layer } from "../../../model/gui/paths";
import { isObject, type Json } from "../../../model/types";
import { Choice, NumberBox, Row, SliderRow } from "../fields";
import { styleOf } from "../lookModel";
import { setOrRemove } from "../model";
import { num, type ChangeLayer } from "../useLayer";

export interface EditorProps {
  path: string;
  layer: Layer;
  change: ChangeLayer;
}

export const style = (layer: Layer): Record<string, Json> =>
  isObject(layer.style) ? layer.style : {};

/** Sets a field of the layer's style, made when absent. */
export const setStyle = (change: ChangeLayer, key: string, value: Json) =>
  change(`style.${key}`, (l) => void (styleOf(l)[key] = value));

export function Num(props: {
  label: string;
  value: number;
  onChange: (v: number) => void;
  min?: number | undefined;
  max?: number | undefined;
  step?: number | undefined;
  suffix?: string | undefined;
}) {
  const { label, ...box } = props;
  return (
    <Row label={label}>
      <NumberBox {...box} />
    </Row>
  );
}

const directionOptions = [
  { value: "vertical", label: "Vertical" },
  { value: "horizontal", label: "Horizontal" },
];

/** "Direction": the stored orientation, else vertical for a tall layer (or a square one, when asked). */
export function DirectionRow(props: {
  layer: Layer;
  change: ChangeLayer;
  tallIsVertical?: boolean;
  horizontalFirst?: boolean;
}) {
  const { layer, change } = props;
  const w = num(layer.w, 0);
  const h = num(layer.h, 0);
  const vertical = props.tallIsVertical ? h >= w : h > w;
  const options = props.horizontalFirst ? [...directionOptions].reverse() : directionOptions;
  return (
    <Row label="Direction">
      <Choice
        options={options}
        value={
          typeof layer.orientation === "string"
            ? layer.orientation
            : vertical
              ? "vertical"
              : "horizontal"
        }
        onChange={(v) => change("orientation", (l) => void (l.orientation = v))}
      />
    </Row>
  );
}

export function DragSensitivity({ layer, change }: EditorProps) {
  return (
    <SliderRow
      label="Sensitivity"
      min={50}
      max={600}
      step={10}
      value={num(layer.drag, 200)}
      format={(v) => `${v} px`}
      onChange={(v) => change("drag", (l) => setOrRemove(l, "drag", v, 200))}
    />
  );
}
