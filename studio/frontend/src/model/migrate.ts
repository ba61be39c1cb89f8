// Repairs run when a project is opened: instrument blocks of earlier studio
// versions become "synth" blocks, and controls that reached a logarithmic curve
// through their binding get the log taper instead.
import { controlsOf, isObject, nodesOf, type Json, type Project } from "./types";

type Params = Record<string, Json>;
/** Old setting name -> new name, or null when the setting is dropped. */
type Rename = (name: string) => string | null;
interface Conversion {
  params: Params;
  rename: Rename;
}

const FLAT_NAMES: Record<string, string> = {
  osc1Wave: "osc1.wave",
  osc1Octave: "osc1.octave",
  osc2Wave: "osc2.wave",
  osc2Octave: "osc2.octave",
  osc2Detune: "osc2.semi",
  sub: "sub.level",
  noise: "noise.level",
  spread: "osc1.detune",
  filterType: "filter1.type",
  cutoff: "filter1.cutoff",
  resonance: "filter1.resonance",
  filterEnv: "filter1.env",
  keyTrack: "filter1.keyTrack",
  filterAttack: "env2.attack",
  filterDecay: "env2.decay",
  filterSustain: "env2.sustain",
  filterRelease: "env2.release",
  attack: "env1.attack",
  decay: "env1.decay",
  sustain: "env1.sustain",
  release: "env1.release",
  velocity: "env1.velocity",
  lfoRate: "lfo1.rate",
  unison: "osc1.unison",
};
const SAME_NAMES = ["mode", "glide", "bend", "level"];
const FLAT_TRIGGERS = new Set(Object.keys(FLAT_NAMES));

const num = (params: Params, name: string, fallback: number): number => {
  const value = params[name];
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "" && Number.isFinite(Number(value)))
    return Number(value);
  return fallback;
};

const has = (params: Params, name: string) => Object.hasOwn(params, name);

function flatSynth(old: Params): Conversion {
  const rename: Rename = (name) => FLAT_NAMES[name] ?? (SAME_NAMES.includes(name) ? name : null);
  const params: Params = {};
  for (const [name, value] of Object.entries(old)) {
    const to = rename(name);
    if (to) params[to] = value;
  }
  for (const wave of ["osc1.wave", "osc2.wave"])
    if (params[wave] === "square") params[wave] = "pulse";
  if (params["filter1.type"] === "highpass") params["filter1.type"] = "highpass12";
  if (typeof old.oscMix === "number") {
    params["osc1.level"] = 1 - old.oscMix;
    params["osc2.level"] = old.oscMix;
  }
  if (has(old, "lfoTarget") && old.lfoTarget !== "off") {
    params["mod1.source"] = "lfo1";
    params["mod1.dest"] =
      old.lfoTarget === "pitch" ? "tune" : old.lfoTarget === "cutoff" ? "filter1.cutoff" : "level";
    params["mod1.amount"] = typeof old.lfoAmount === "number" ? old.lfoAmount * 0.3 : 0.1;
  }
  params["layout.oscillators"] = "2";
  return { params, rename };
}

const OSC_FM = /^osc(\d)\.fm$/;

function va(old: Params): Conversion {
  const rename: Rename = (name) => {
    const m = OSC_FM.exec(name);
    return m ? `fm.${Number(m[1]) + 1}to${m[1]}` : name;
  };
  const params: Params = {};
  for (const [name, value] of Object.entries(old)) {
    const to = rename(name) as string;
    params[to] = to === name ? value : Math.min(1, Number(value) * (4 / 3));
  }
  for (const n of [1, 2, 3]) params[`osc${n}.type`] = "analog";
  return { params, rename };
}

function wavetable(old: Params): Conversion {
  const rename: Rename = (name) => name.replace(/^wt(\d)\./, "osc$1.");
  const params: Params = { "layout.oscillators": "1" };
  for (const [name, value] of Object.entries(old)) params[rename(name) as string] = value;
  params["osc1.type"] = "wavetable";
  params["osc2.type"] = "wavetable";
  return { params, rename };
}

const FM_RATIOS = [0.5, ...Array.from({ length: 16 }, (_, i) => i + 1)];
const FM_KEPT = new Set(["voices", "mode", "glide", "bend", "tune", "drift", "level", "pan"]);
FM_KEPT.add("routing").add("balance");
const FM_KEPT_PREFIX =
  /^(layout\.filters|layout\.envelopes|layout\.lfos|layout\.matrix|filter\d|env\d|lfo\d|mod\d+)\b/;
const roundHalfUp = (x: number) => Math.floor(x + 0.5);
const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));

function fmRatio(value: Json): number {
  if (typeof value === "string") {
    const ratio = Number(value);
    return Number.isFinite(ratio) ? ratio : 1;
  }
  if (typeof value === "number") {
    return FM_RATIOS[clamp(Math.round(value), 0, FM_RATIOS.length - 1)] ?? 1;
  }
  return 1;
}

function fm(old: Params): Conversion {
  const params: Params = {};
  params["layout.oscillators"] = has(old, "layout.operators")
    ? String(old["layout.operators"])
    : "2";
  const levels: number[] = [];
  for (let a = 1; a <= 6; a++) {
    const op = `op${a}.`;
    const ratio = fmRatio(old[`${op}ratio`]) * (1 + num(old, `${op}fine`, 0));
    const c = 12 * Math.log2(ratio) + num(old, `${op}detune`, 0) / 100;
    const l = clamp(roundHalfUp(c / 12), -3, 3);
    const u = clamp(roundHalfUp(c - 12 * l), -12, 12);
    const level = num(old, `${op}level`, a === 1 ? 1 : 0.5);
    levels[a] = level;
    const osc = `osc${a}.`;
    params[`${osc}type`] = "fm";
    params[`${osc}octave`] = l > 0 ? `+${l}` : String(l);
    params[`${osc}semi`] = u;
    params[`${osc}fine`] = clamp((c - 12 * l - u) * 100, -100, 100);
    params[`${osc}level`] = level * num(old, `${op}out`, a === 1 ? 1 : 0);
    params[`${osc}phase`] = "reset";
    params[`${osc}fmRatio`] = "1";
    params[`${osc}fmAmount`] = num(old, `${op}feedback`, 0) * 0.5;
  }
  for (let e = 1; e <= 6; e++)
    for (let t = 1; t <= 6; t++) {
      if (e === t) continue;
      const route = `fm.${e}to${t}`;
      params[route] = num(old, route, e === 2 && t === 1 ? 1 : 0) * (levels[e] ?? 0);
    }
  for (const [name, value] of Object.entries(old))
    if (FM_KEPT.has(name) || FM_KEPT_PREFIX.test(name)) params[name] = value;
  if (!has(params, "layout.filters")) params["layout.filters"] = "0";
  if (!has(params, "layout.envelopes")) params["layout.envelopes"] = "1";
  const rename: Rename = (name) => {
    const level = /^op(\d)\.level$/.exec(name);
    if (level) return `osc${level[1]}.level`;
    if (/^op\d/.test(name) || name.startsWith("fm.") || name === "layout.operators") return null;
    return name;
  };
  return { params, rename };
}

const SAMPLER_NAMES: Record<string, string> = {
  attack: "env1.attack",
  decay: "env1.decay",
  sustain: "env1.sustain",
  release: "env1.release",
  velocity: "env1.velocity",
  cutoff: "filter1.cutoff",
  resonance: "filter1.resonance",
  playMode: "osc1.playMode",
  tune: "tune",
  mode: "mode",
  glide: "glide",
  bend: "bend",
  level: "level",
};

function sampler(old: Params): Conversion {
  const rename: Rename = (name) => SAMPLER_NAMES[name] ?? null;
  const params: Params = {
    "layout.oscillators": "1",
    "osc1.type": "sample",
    "osc1.level": 1,
    "layout.envelopes": "1",
    "layout.lfos": "0",
    drift: 0,
    level: 0,
    "env1.attack": 0.001,
    "env1.decay": 1,
    "env1.sustain": 1,
    "env1.release": 0.3,
    "env1.velocity": 0.8,
  };
  for (const [name, value] of Object.entries(old)) {
    const to = rename(name);
    if (to) params[to] = value;
  }
  const filtered = num(old, "cutoff", 20000) < 19000 || num(old, "resonance", 0) > 0.01;
  params["layout.filters"] = filtered ? "1" : "0";
  params["filter1.type"] = "lowpass12";
  params["filter1.env"] = 0;
  params["filter1.keyTrack"] = 0;
  if (!has(old, "cutoff")) params["filter1.cutoff"] = 20000;
  return { params, rename };
}

function conversionFor(node: Json): Conversion | null {
  const params: Params = isObject(node.params) ? node.params : {};
  switch (node.type) {
    case "synth": {
      if (!Object.keys(params).some((name) => FLAT_TRIGGERS.has(name))) return null;
      const flat = flatSynth(params);
      const then = va(flat.params);
      return {
        params: then.params,
        rename: (name) => {
          const mid = flat.rename(name);
          return mid === null ? null : then.rename(mid);
        },
      };
    }
    case "va":
      return va(params);
    case "wavetable":
      return wavetable(params);
    case "fm":
      return fm(params);
    case "sampler":
      return sampler(params);
    default:
      return null;
  }
}

/** Turns older instrument blocks into "synth" blocks; true when any changed. */
export function migrateInstruments(project: Project): boolean {
  let changed = false;
  for (const node of nodesOf(project)) {
    if (!isObject(node)) continue;
    const wasSampler = node.type === "sampler";
    const conversion = conversionFor(node);
    if (!conversion) continue;
    changed = true;
    node.type = "synth";
    node.params = conversion.params;
    if (wasSampler && isObject(node.data) && Object.hasOwn(node.data, "zones")) {
      node.data.samples = [node.data.zones];
      delete node.data.zones;
    }
    for (const control of controlsOf(project)) {
      if (!Array.isArray(control.targets)) continue;
      control.targets = control.targets.filter((target: Json) => {
        if (!isObject(target) || target.node !== node.id) return true;
        const to = conversion.rename(String(target.param));
        if (to === null) return false;
        target.param = to;
        return true;
      });
    }
  }
  return changed;
}

const near = (a: number, b: number) => Math.abs(a - b) <= 1e-9;

/** A full-range log binding becomes a log taper; true when any target changed. */
export function migrateLogTargets(project: Project): boolean {
  let changed = false;
  for (const control of controlsOf(project)) {
    if (Array.isArray(control.labels) && control.labels.length > 0) continue;
    if (!Array.isArray(control.targets)) continue;
    const min = typeof control.min === "number" ? control.min : 0;
    const max = typeof control.max === "number" ? control.max : 1;
    for (const target of control.targets) {
      if (!isObject(target) || target.scale !== "log") continue;
      if (target.skew !== undefined && target.skew !== 1) continue;
      const from = typeof target.from === "number" ? target.from : min;
      const to = typeof target.to === "number" ? target.to : max;
      if (!near(from, min) || !near(to, max)) continue;
      delete target.scale;
      if (control.taper === undefined) control.taper = "log";
      changed = true;
    }
  }
  return changed;
}
