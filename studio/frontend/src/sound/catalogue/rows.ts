// How each block type is presented: its name, blurb, colour and icon, the
// labels of its settings and choices, which settings depend on a choice, the
// ready-made variants of the palette and the values that go with each kind of
// a multi-kind block. The back end's descriptors say what a type can do; this
// table only says how the page shows it. Every text is English and passes
// through `translate` when shown.

/** A setting shown only while a controlling setting holds one of the choices. */
export interface ShowIf {
  setting: string;
  is: readonly string[];
}

export type PresetValue = string | number;

export interface PaletteEntry {
  label: string;
  params: Readonly<Record<string, PresetValue>>;
}

export interface KindDefaults {
  param: string;
  values: Readonly<Record<string, Readonly<Record<string, PresetValue>>>>;
}

export type PaletteGroup = "sources" | "effects" | "movement" | "routing" | "none";

export interface CatalogueRow {
  label: string;
  blurb: string;
  color: string;
  icon: string;
  group: PaletteGroup;
  params?: Readonly<Record<string, string>>;
  choices?: Readonly<Record<string, Readonly<Record<string, string>>>>;
  showIf?: Readonly<Record<string, ShowIf>>;
  palette?: readonly PaletteEntry[];
  kindDefaults?: KindDefaults;
}

const onOff = { off: "Off", on: "On" } as const;
const when = (setting: string, ...is: string[]): ShowIf => ({ setting, is });

/** The same rule for several settings. */
const each = (names: string, rule: ShowIf): Record<string, ShowIf> =>
  Object.fromEntries(names.split(" ").map((name) => [name, rule]));

export const CATALOGUE: Readonly<Record<string, CatalogueRow>> = {
  synth: {
    label: "Synth",
    blurb: "Analog, wavetable, FM and sample oscillators, mixed as you like",
    color: "#f87171",
    icon: "M3 16 8 7v9l5-9v9l5-9v9l3-4",
    group: "sources",
  },
  filter: {
    label: "EQ / Filter",
    blurb: "Shape the tone: up to 8 bands, gentle or steep",
    color: "#4fb3ff",
    icon: "M3 16c4 0 5-8 9-8s5 8 9 8",
    group: "effects",
    params: {
      type: "Shape",
      freq: "Frequency",
      q: "Resonance",
      gain: "Boost / cut",
      bands: "Bands",
      slope: "Steepness",
    },
    choices: {
      slope: { "12": "12 dB/oct", "24": "24 dB/oct", "48": "48 dB/oct" },
      type: {
        lowpass: "Cut highs",
        highpass: "Cut lows",
        lowshelf: "Bass shelf",
        highshelf: "Treble shelf",
        peak: "Bell",
        bandpass: "Band-pass",
        notch: "Notch",
        allpass: "Phase",
        tilt: "Tilt",
      },
    },
    palette: [
      {
        label: "EQ",
        params: {
          type: "lowshelf",
          freq: 120,
          bands: 3,
          "b2.type": "peak",
          "b2.freq": 1000,
          "b2.q": 1,
          "b3.type": "highshelf",
          "b3.freq": 6000,
        },
      },
      { label: "Cut lows", params: { type: "highpass", freq: 100, slope: "24" } },
      { label: "Cut highs", params: { type: "lowpass", freq: 8000, slope: "24" } },
    ],
  },
  compressor: {
    label: "Dynamics",
    blurb: "Compressor, limiter, gate, expander and transient shaper",
    color: "#b48cff",
    icon: "M4 6h16M4 18h16M12 4v6M9 8l3 3 3-3M12 20v-6M9 16l3-3 3 3",
    group: "effects",
    params: {
      mode: "Kind",
      threshold: "Threshold",
      ratio: "Ratio",
      attack: "Attack",
      release: "Release",
      knee: "Softness",
      makeup: "Makeup",
      mix: "Mix",
      ceiling: "Ceiling",
      range: "Range",
      hold: "Hold",
      punch: "Attack punch",
      sustain: "Sustain",
      lookahead: "Look-ahead",
    },
    choices: {
      mode: {
        compressor: "Compressor",
        limiter: "Limiter",
        gate: "Gate",
        expander: "Expander",
        transient: "Transient shaper",
      },
    },
    showIf: {
      ...each("threshold release", when("mode", "compressor", "limiter", "gate", "expander")),
      ratio: when("mode", "compressor", "expander"),
      attack: when("mode", "compressor", "gate", "expander"),
      knee: when("mode", "compressor"),
      makeup: when("mode", "compressor", "gate", "expander", "transient"),
      ...each("ceiling lookahead", when("mode", "limiter")),
      range: when("mode", "gate", "expander"),
      hold: when("mode", "gate"),
      ...each("punch sustain", when("mode", "transient")),
    },
    kindDefaults: {
      param: "mode",
      values: {
        compressor: { threshold: -18, ratio: 4, attack: 10, release: 120 },
        limiter: { threshold: -6, ceiling: -0.3, release: 60, lookahead: 1.5 },
        gate: { threshold: -45, range: -60, attack: 0.5, release: 80, hold: 20 },
        expander: { threshold: -40, ratio: 2, range: -30, attack: 2, release: 120 },
        transient: { punch: 0.5, sustain: 0 },
      },
    },
  },
  saturator: {
    label: "Saturation",
    blurb: "Warmth, grit and distortion",
    color: "#ff8a3d",
    icon: "M3 12c2.5 0 3-7 6-7s3 14 6 14 3.5-7 6-7",
    group: "effects",
    params: {
      shape: "Character",
      drive: "Drive",
      bias: "Asymmetry",
      output: "Output",
      mix: "Mix",
      oversampling: "Quality",
      bits: "Bits",
      rate: "Sample rate",
    },
    choices: {
      shape: {
        tanh: "Smooth",
        tube: "Tube",
        hard: "Hard clip",
        fold: "Wavefold",
        soft: "Soft clip",
        crush: "Bit crusher",
      },
    },
    showIf: {
      bias: when("shape", "tanh", "tube", "hard", "fold", "soft"),
      ...each("bits rate", when("shape", "crush")),
    },
    palette: [
      { label: "Smooth", params: { shape: "tanh" } },
      { label: "Tube", params: { shape: "tube" } },
      { label: "Hard clip", params: { shape: "hard" } },
      { label: "Soft clip", params: { shape: "soft" } },
      { label: "Wavefold", params: { shape: "fold" } },
      { label: "Bit crusher", params: { shape: "crush", drive: 0 } },
    ],
  },
  amp: {
    label: "Amp",
    blurb: "Guitar and bass amps with cabinets, or your own amp captures (NAM)",
    color: "#e8a33d",
    icon: "M4 6h16v12H4zM4 10h16M8 14h.01M12 14h.01M16 14h.01",
    group: "effects",
    params: {
      source: "Amp",
      model: "Model",
      gain: "Gain",
      bass: "Bass",
      mid: "Middle",
      treble: "Treble",
      presence: "Presence",
      master: "Master",
      cab: "Cabinet",
      mix: "Mix",
      quality: "Quality",
    },
    choices: {
      source: { modeled: "Built-in", captured: "Capture (NAM)" },
      model: { clean: "Clean", crunch: "Crunch", lead: "Lead", bass: "Bass" },
      cab: {
        off: "Off",
        "1x12": "1x12 open",
        "2x12": "2x12",
        "4x12": "4x12 closed",
        bass4x10: "Bass 4x10",
        file: "Your impulse response",
      },
    },
    showIf: each("model quality", when("source", "modeled")),
    palette: [
      { label: "Clean", params: { source: "modeled", model: "clean" } },
      { label: "Crunch", params: { source: "modeled", model: "crunch" } },
      { label: "Lead", params: { source: "modeled", model: "lead" } },
      { label: "Bass", params: { source: "modeled", model: "bass", cab: "bass4x10" } },
      { label: "Capture (NAM)", params: { source: "captured" } },
    ],
  },
  delay: {
    label: "Delay",
    blurb: "Echoes, from slapback to long repeats",
    color: "#36d6c3",
    icon: "M4 12h3M10 12h2M15 12h1.5M19 12h1M4 8v8",
    group: "effects",
    params: {
      time: "Time",
      feedback: "Repeats",
      tone: "Tone",
      mode: "Mode",
      mix: "Mix",
      sync: "Sync to tempo",
      division: "Note value",
    },
    choices: { mode: { stereo: "Stereo", pingpong: "Ping-pong" }, sync: onOff },
    showIf: { time: when("sync", "off"), division: when("sync", "on") },
    palette: [
      { label: "Stereo", params: { mode: "stereo" } },
      { label: "Ping-pong", params: { mode: "pingpong" } },
    ],
  },
  chorus: {
    label: "Modulation FX",
    blurb: "Chorus, flanger, phaser, tremolo, auto-pan and wah",
    color: "#7aa2ff",
    icon: "M3 10c3-4 6 4 9 0s6 4 9 0M3 15c3-4 6 4 9 0s6 4 9 0",
    group: "effects",
    params: {
      mode: "Kind",
      rate: "Speed",
      sync: "Sync to tempo",
      division: "Note value",
      shape: "Wave",
      depth: "Depth",
      delay: "Base delay",
      intensity: "Depth",
      stages: "Stages",
      center: "Centre",
      feedback: "Feedback",
      width: "Stereo spread",
      pedal: "Pedal",
      follow: "Follows playing",
      resonance: "Resonance",
      mix: "Mix",
    },
    choices: {
      mode: {
        chorus: "Chorus",
        flanger: "Flanger",
        phaser: "Phaser",
        tremolo: "Tremolo",
        autopan: "Auto-pan",
        wah: "Wah",
        autowah: "Auto-wah",
      },
      sync: onOff,
      shape: { sine: "Smooth", triangle: "Triangle", square: "Square" },
    },
    showIf: {
      ...each("sync shape", when("mode", "chorus", "flanger", "phaser", "tremolo", "autopan")),
      rate: when("sync", "off"),
      division: when("sync", "on"),
      ...each("pedal follow resonance", when("mode", "wah", "autowah")),
      ...each("depth delay", when("mode", "chorus", "flanger")),
      feedback: when("mode", "chorus", "flanger", "phaser"),
      intensity: when("mode", "phaser", "tremolo", "autopan"),
      ...each("stages center", when("mode", "phaser")),
      width: when("mode", "chorus", "flanger", "phaser", "tremolo"),
    },
    kindDefaults: {
      param: "mode",
      values: {
        chorus: { rate: 0.6, depth: 2.5, delay: 12, feedback: 0, mix: 0.5 },
        flanger: { rate: 0.25, depth: 2, delay: 1.5, feedback: 0.7, mix: 0.5 },
        phaser: { rate: 0.4, intensity: 0.8, feedback: 0.5, stages: 6, center: 800, mix: 0.5 },
        tremolo: { rate: 5, intensity: 0.6, width: 0, mix: 1 },
        autopan: { rate: 0.5, intensity: 0.8, mix: 1 },
        wah: { pedal: 0.5, follow: 0, resonance: 5, mix: 1 },
        autowah: { pedal: 0.1, follow: 0.8, resonance: 6, mix: 1 },
      },
    },
  },
  reverb: {
    label: "Reverb",
    blurb: "Space: room, hall, ambience",
    color: "#c59bff",
    icon: "M4 18c2-8 4-12 8-12s6 4 8 12M8 18c1-4 2-6 4-6s3 2 4 6",
    group: "effects",
    params: {
      mode: "Kind",
      space: "Space",
      predelay: "Pre-delay",
      size: "Size",
      decay: "Length",
      damping: "Brightness",
      lowcut: "Low cut",
      width: "Stereo width",
      mix: "Mix",
    },
    choices: {
      mode: { algorithmic: "Algorithmic", convolution: "Real spaces" },
      space: {
        room: "Room",
        studio: "Studio",
        hall: "Hall",
        church: "Church",
        plate: "Plate",
        file: "Your impulse response",
      },
    },
    showIf: {
      ...each("size decay", when("mode", "algorithmic")),
      ...each("space lowcut", when("mode", "convolution")),
    },
    palette: [
      { label: "Algorithmic", params: { mode: "algorithmic" } },
      { label: "Room", params: { mode: "convolution", space: "room" } },
      { label: "Studio", params: { mode: "convolution", space: "studio" } },
      { label: "Hall", params: { mode: "convolution", space: "hall" } },
      { label: "Church", params: { mode: "convolution", space: "church" } },
      { label: "Plate", params: { mode: "convolution", space: "plate" } },
      { label: "Your impulse response", params: { mode: "convolution", space: "file" } },
    ],
  },
  pitch: {
    label: "Pitch shift",
    blurb: "Shift up or down, from octaves to subtle detune",
    color: "#5ad1e6",
    icon: "M5 18V9m0 0-3 3m3-3 3 3M19 6v9m0 0-3-3m3 3 3-3M10 12h4",
    group: "effects",
    params: {
      mode: "Kind",
      semitones: "Semitones",
      cents: "Fine",
      formant: "Character",
      preserve: "Keep the voice",
      mix: "Mix",
      grain: "Grain",
    },
    choices: { mode: { quality: "Quality", fast: "No delay" }, preserve: onOff },
    showIf: {
      ...each("formant preserve", when("mode", "quality")),
      grain: when("mode", "fast"),
    },
    palette: [
      { label: "Quality", params: { mode: "quality" } },
      { label: "No delay", params: { mode: "fast" } },
    ],
  },
  width: {
    label: "Stereo Width",
    blurb: "From mono to extra wide",
    color: "#ffd166",
    icon: "M8 12H3m0 0 3-3m-3 3 3 3M16 12h5m0 0-3-3m3 3-3 3M12 6v12",
    group: "effects",
    params: { width: "Width", bassMono: "Mono bass below", autoGain: "Steady level" },
    choices: { autoGain: onOff },
  },
  gain: {
    label: "Volume",
    blurb: "Turn the level up or down",
    color: "#4fd18b",
    icon: "M4 9h4l5-4v14l-5-4H4zM16 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11",
    group: "effects",
    params: { gain: "Level", invert: "Flip polarity" },
    choices: { invert: onOff },
  },
  dsp: {
    label: "Custom DSP",
    blurb: "Your own code, run on every sample",
    color: "#e2e8f0",
    icon: "M8 7l-5 5 5 5M16 7l5 5-5 5M13.5 5l-3 14",
    group: "effects",
    params: { quality: "Quality" },
  },
  modulator: {
    label: "Modulator",
    blurb: "LFO, envelope follower or step sequence that moves any knob",
    color: "#f0abfc",
    icon: "M3 12c2-6 4-6 6 0s4 6 6 0 4-6 6 0",
    group: "movement",
    params: {
      kind: "Kind",
      shape: "Wave",
      rate: "Speed",
      sync: "Sync to tempo",
      division: "Note value",
      phase: "Start point",
      depth: "Depth",
      polarity: "Direction",
      retrigger: "Restart",
      attack: "Attack",
      release: "Release",
      gain: "Sensitivity",
      steps: "Steps",
      glide: "Glide",
    },
    choices: {
      kind: { lfo: "LFO", follower: "Envelope follower", steps: "Step sequence" },
      shape: {
        sine: "Sine",
        triangle: "Triangle",
        sawUp: "Saw up",
        sawDown: "Saw down",
        square: "Square",
        random: "Random",
        smooth: "Smooth random",
      },
      sync: onOff,
      polarity: { bipolar: "Up and down", unipolar: "Up only" },
      retrigger: { off: "Free", notes: "On each note" },
    },
    showIf: {
      shape: when("kind", "lfo"),
      ...each("sync phase polarity retrigger", when("kind", "lfo", "steps")),
      rate: when("sync", "off"),
      division: when("sync", "on"),
      ...each("attack release gain", when("kind", "follower")),
      ...each("steps glide", when("kind", "steps")),
    },
    kindDefaults: {
      param: "kind",
      values: {
        lfo: { polarity: "bipolar", rate: 1 },
        follower: {},
        steps: { polarity: "unipolar", rate: 4 },
      },
    },
  },
  split: {
    label: "Multiband split",
    blurb: "Low, mid and high on separate cables, to treat each band",
    color: "#a3e635",
    icon: "M3 12h5M8 12l4-6h9M8 12h13M8 12l4 6h9",
    group: "routing",
    params: { low: "Low / mid", high: "Mid / high", bands: "Bands" },
    choices: { bands: { three: "Three", two: "Two" } },
    showIf: { high: when("bands", "three") },
  },
  mix: {
    label: "Blend",
    blurb: "Mix two paths, e.g. dry and wet",
    color: "#ff6fae",
    icon: "M5 5c0 6 7 5 7 11v3M19 5c0 6-7 5-7 11",
    group: "routing",
    params: { mix: "Blend", law: "Curve", wetGain: "Wet level" },
    choices: { law: { linear: "Linear", "equal-power": "Equal power" } },
  },
  sidechain: {
    label: "Sidechain input",
    blurb: "Another track sent from your DAW, e.g. a kick to duck the bass",
    color: "#94a3b8",
    icon: "M4 12h10m0 0-4-4m4 4-4 4M18 6v12M21 9v6",
    group: "routing",
  },
  input: {
    label: "Input",
    blurb: "The sound coming from your DAW track",
    color: "#8a8a96",
    icon: "M4 12h12m0 0-4-4m4 4-4 4M20 5v14",
    group: "none",
  },
  output: {
    label: "Output",
    blurb: "What your plugin sends back to the DAW",
    color: "#8a8a96",
    icon: "M4 5v14M8 12h12m0 0-4-4m4 4-4 4",
    group: "none",
  },
};

/** The palette's order: sources, effects, movement, routing. */
export const PALETTE_ORDER: Readonly<Record<Exclude<PaletteGroup, "none">, readonly string[]>> = {
  sources: ["synth"],
  effects: Object.entries(CATALOGUE)
    .filter(([, row]) => row.group === "effects")
    .map(([type]) => type),
  movement: ["modulator"],
  routing: ["split", "mix", "sidechain"],
};

export const PORT_LABELS: Readonly<Record<string, string>> = {
  dry: "Dry",
  wet: "Wet",
  sc: "Sidechain",
  in: "In",
  low: "Low",
  mid: "Mid",
  high: "High",
};

/** The colour of a block without a row of its own. */
export const DEFAULT_COLOR = "#888";
