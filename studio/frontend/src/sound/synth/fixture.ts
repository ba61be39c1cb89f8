// A synth descriptor shaped like the engine's, for the synth's tests.
import type { ModuleDescriptor, SettingDescriptor } from "../../model/types";

const KINDS = ["analog", "wavetable", "fm", "sample"];
const SOURCES = [
  "off",
  "lfo1",
  "lfo2",
  "lfo3",
  "env1",
  "env2",
  "env3",
  "velocity",
  "key",
  "modwheel",
];

const choice = (name: string, choices: string[], index = 0): SettingDescriptor => ({
  name,
  default: index,
  choices,
});
const number = (name: string, min: number, max: number, value = 0): SettingDescriptor => ({
  name,
  min,
  max,
  default: value,
});

export function synthFixture(): ModuleDescriptor {
  const params: SettingDescriptor[] = [
    choice("layout.oscillators", ["1", "2", "3", "4", "5", "6"], 1),
    choice("layout.filters", ["0", "1", "2"], 1),
    choice("layout.envelopes", ["1", "2", "3"], 1),
    choice("layout.lfos", ["0", "1", "2", "3"], 1),
    choice("layout.matrix", ["off", "on"], 1),
    choice("routing", ["serial", "parallel"]),
    number("tune", -1, 1),
    number("level", -60, 12),
  ];
  for (let k = 1; k <= 6; k++) {
    params.push(choice(`osc${k}.type`, KINDS), number(`osc${k}.level`, 0, 1, k === 1 ? 0.8 : 0));
    params.push(number(`osc${k}.position`, 0, 1), number(`osc${k}.fmAmount`, 0, 1));
    for (let j = 1; j <= 6; j++) if (j !== k) params.push(number(`fm.${k}to${j}`, 0, 1));
  }
  for (let k = 1; k <= 2; k++) params.push(number(`filter${k}.cutoff`, 20, 20000, 2000));
  const dests = ["off", "tune", "filter1.cutoff", "osc1.position", "osc1.level", "osc2.level"];
  for (let k = 1; k <= 16; k++) {
    params.push(
      choice(`mod${k}.source`, SOURCES),
      choice(`mod${k}.dest`, dests),
      number(`mod${k}.amount`, -1, 1),
      choice(`mod${k}.via`, ["none", ...SOURCES.slice(1)]),
    );
  }
  return { type: "synth", instrument: true, params };
}
