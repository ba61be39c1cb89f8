// The example programs of the custom DSP block, in menu order; each file is
// a complete program that starts with its description and slider lines.
import autopan from "./examples/autopan.eel?raw";
import bitcrusher from "./examples/bitcrusher.eel?raw";
import chorus from "./examples/chorus.eel?raw";
import compressor from "./examples/compressor.eel?raw";
import drive from "./examples/drive.eel?raw";
import echo from "./examples/echo.eel?raw";
import gain from "./examples/gain.eel?raw";
import gate from "./examples/gate.eel?raw";
import ladder from "./examples/ladder.eel?raw";
import limiter from "./examples/limiter.eel?raw";
import pitch from "./examples/pitch.eel?raw";
import resonant from "./examples/resonant.eel?raw";
import reverb from "./examples/reverb.eel?raw";
import threeband from "./examples/threeband.eel?raw";
import tremolo from "./examples/tremolo.eel?raw";

export interface DspExample {
  label: string;
  code: string;
}

export const DSP_EXAMPLES: readonly DspExample[] = [
  { label: "Gain", code: gain },
  { label: "Drive", code: drive },
  { label: "Tremolo in time", code: tremolo },
  { label: "Echo", code: echo },
  { label: "Bit crusher", code: bitcrusher },
  { label: "Resonant filter", code: resonant },
  { label: "Ladder filter in time", code: ladder },
  { label: "Compressor", code: compressor },
  { label: "Look-ahead limiter", code: limiter },
  { label: "Noise gate", code: gate },
  { label: "Three-band saturation", code: threeband },
  { label: "Stereo chorus", code: chorus },
  { label: "Auto-pan in time", code: autopan },
  { label: "Stereo reverb", code: reverb },
  { label: "Pitch shifter", code: pitch },
];
