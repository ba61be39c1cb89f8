// The look section of a layer: the editor of its kind, each in its own file
// under looks/.
import type { ReactNode } from "react";
import type { EditorProps } from "./looks/shared";
import { ShapeLook } from "./looks/ShapeLook";
import { ImageLook } from "./looks/ImageLook";
import { LottieLook } from "./looks/LottieLook";
import { SliderLook } from "./looks/SliderLook";
import { MeterLook } from "./looks/MeterLook";
import { BoxLook } from "./looks/BoxLook";
import { SegmentedLook } from "./looks/SegmentedLook";
import { XYLook } from "./looks/XYLook";
import { PresetButtonLook } from "./looks/PresetButtonLook";
import { GroupLook } from "./looks/GroupLook";
import { TextLookEditor } from "./looks/TextLook";
import { KnobLookEditor } from "./looks/KnobLook";
import { ButtonLookEditor } from "./looks/ButtonLook";

/** A drop-down or number box: its box, then its text. */
const BoxedText = (props: EditorProps) => (
  <>
    <BoxLook {...props} />
    <TextLookEditor {...props} />
  </>
);

const EDITORS: Record<string, (props: EditorProps) => ReactNode> = {
  rect: ShapeLook,
  ellipse: ShapeLook,
  image: ImageLook,
  lottie: LottieLook,
  slider: SliderLook,
  meter: MeterLook,
  menu: BoxedText,
  number: BoxedText,
  segmented: SegmentedLook,
  xy: XYLook,
  presetButton: PresetButtonLook,
  group: GroupLook,
  text: TextLookEditor,
  label: TextLookEditor,
  presetName: TextLookEditor,
  knob: KnobLookEditor,
  switch: ButtonLookEditor,
  button: ButtonLookEditor,
};

export function LookEditor(props: EditorProps) {
  const Editor = EDITORS[String(props.layer.type)];
  return Editor ? <Editor {...props} /> : null;
}
