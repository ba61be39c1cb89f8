// How the synth's settings and choices read. Its settings are named by section
// ("osc2.fmAmount", "mod1.via"); the label is the section's text and the
// field's own label. Installed into the catalogue's label lookups by
// `installSynthLabels`.
import { translate } from "../../i18n/language";
import { registerSynthLabels, settingLabel } from "../catalogue";

const FIELDS: Record<string, string> = {
  type: "Type",
  wave: "Wave",
  table: "Table",
  position: "Position",
  warp: "Warp",
  warpAmount: "Warp amount",
  fmRatio: "Ratio",
  fmFine: "Ratio fine",
  fmAmount: "FM amount",
  fmFeedback: "Feedback",
  fmDecay: "FM decay",
  fmSustain: "FM sustain",
  start: "Start",
  playMode: "Notes",
  octave: "Octave",
  semi: "Semitones",
  fine: "Fine",
  level: "Level",
  pan: "Pan",
  shape: "Shape",
  unison: "Unison",
  detune: "Detune",
  width: "Width",
  phase: "Phase",
  sync: "Sync",
  ring: "Ring",
  cutoff: "Cutoff",
  resonance: "Resonance",
  drive: "Drive",
  keyTrack: "Key follow",
  env: "Envelope 2",
  attack: "Attack",
  decay: "Decay",
  sustain: "Sustain",
  release: "Release",
  velocity: "Velocity",
  rate: "Rate",
  division: "Note value",
  mode: "Mode",
  fade: "Fade in",
  source: "Source",
  dest: "Destination",
  amount: "Amount",
  via: "Scaled by",
  voices: "Voices",
  glide: "Glide",
  bend: "Bend range",
  tune: "Tune",
  drift: "Analog drift",
  routing: "Routing",
  balance: "Balance",
  "layout.oscillators": "Oscillators",
  "layout.filters": "Filters",
  "layout.envelopes": "Envelopes",
  "layout.lfos": "LFOs",
  "layout.matrix": "Modulation matrix",
};

const SECTIONS: readonly [RegExp, string][] = [
  [/^osc(\d)\./, "Osc {n}"],
  [/^filter(\d)\./, "Filter {n}"],
  [/^env(\d)\./, "Env {n}"],
  [/^lfo(\d)\./, "LFO {n}"],
  [/^mod(\d+)\./, "Mod {n}"],
  [/^sub\./, "Sub"],
  [/^noise\./, "Noise"],
];

export const SYNTH_CHOICES: Record<string, string> = {
  analog: "Analog",
  wavetable: "Wavetable",
  fm: "FM",
  sample: "Sample",
  normal: "Play while held",
  oneShot: "Play to the end",
  sine: "Sine",
  triangle: "Triangle",
  saw: "Saw",
  pulse: "Pulse",
  sawUp: "Saw up",
  sawDown: "Saw down",
  square: "Square",
  random: "Random",
  smooth: "Smooth random",
  free: "Free",
  reset: "Reset",
  retrigger: "Retrigger",
  white: "White",
  pink: "Pink",
  brown: "Brown",
  off: "Off",
  on: "On",
  poly: "Poly",
  mono: "Mono",
  legato: "Legato",
  serial: "Series",
  parallel: "Parallel",
  lowpass12: "Low-pass 12",
  lowpass24: "Low-pass 24",
  ladder: "Ladder",
  highpass12: "High-pass 12",
  highpass24: "High-pass 24",
  bandpass: "Band-pass",
  notch: "Notch",
  peak: "Peak",
  comb: "Comb",
  formant: "Vowel",
  basic: "Basic shapes",
  harmonics: "Harmonics",
  resonant: "Resonant sweep",
  vowels: "Vowels",
  digital: "Digital",
  darken: "Bright to dark",
  bells: "Bells",
  user1: "Your table 1",
  user2: "Your table 2",
  user3: "Your table 3",
  user4: "Your table 4",
  none: "None",
  bend: "Bend",
  mirror: "Mirror",
  squeeze: "Squeeze",
  stack: "Stack",
  twoStacks: "Two stacks",
  pairs: "Pairs",
  oneToAll: "One into all",
  allToOne: "All into one",
  additive: "None",
  lfo1: "LFO 1",
  lfo2: "LFO 2",
  lfo3: "LFO 3",
  env1: "Volume envelope",
  env2: "Envelope 2",
  env3: "Envelope 3",
  key: "Key",
  modwheel: "Mod wheel",
  pressure: "Pressure",
  timbre: "Timbre",
  velocity: "Velocity",
};

const FM_ROUTE = /^fm\.(\d)to(\d)$/;

/** A field's own label, without its section ("Cutoff" for "filter1.cutoff"). */
export function synthFieldLabel(setting: string): string {
  if (FIELDS[setting]) return translate(FIELDS[setting]);
  const section = SECTIONS.find(([pattern]) => pattern.test(setting));
  const rest = section ? setting.replace(section[0], "") : setting;
  const field = FIELDS[rest];
  return field ? translate(field) : rest;
}

export function synthSettingLabel(setting: string): string {
  const route = FM_ROUTE.exec(setting);
  if (route) {
    return `${translate("Osc {n}", { n: route[1] as string })} ${translate("into Osc {to}", { to: route[2] as string })}`;
  }
  if (FIELDS[setting]) return translate(FIELDS[setting]);
  for (const [pattern, text] of SECTIONS) {
    const match = pattern.exec(setting);
    if (!match) continue;
    const section = translate(text, { n: match[1] ?? "" });
    return `${section} ${synthFieldLabel(setting)}`;
  }
  return setting;
}

export function synthChoiceLabel(choice: string): string | undefined {
  const label = SYNTH_CHOICES[choice];
  return label ? translate(label) : undefined;
}

/** A choice as the synth shows it; a ".dest" choice names a setting and reads as its label. */
export function synthChoiceText(setting: string, choice: string): string {
  if (setting.endsWith(".dest") && choice !== "off") return settingLabel("synth", choice);
  return synthChoiceLabel(choice) ?? choice;
}

export function installSynthLabels(): void {
  registerSynthLabels({
    settingLabel: synthSettingLabel,
    choiceLabel: (_setting, choice) => synthChoiceLabel(choice),
  });
}
