// The EQ block's bands as the page reads them, and the frequency response
// drawn from them with the standard biquad formulas: a picture of the
// settings, not a measurement of the engine.
import { settingValue } from "../../model/catalogue";
import type { Json, SettingDescriptor } from "../../model/types";

export const BAND_TYPES = [
  "lowpass",
  "highpass",
  "lowshelf",
  "highshelf",
  "peak",
  "bandpass",
  "notch",
  "allpass",
  "tilt",
] as const;
export type BandType = (typeof BAND_TYPES)[number];
export const BAND_FIELDS = ["type", "freq", "q", "gain", "slope"] as const;
export const MAX_BANDS = 8;

export interface Band {
  type: BandType;
  freq: number;
  q: number;
  gain: number;
  slope: number;
}

export const isGainBand = (type: string) =>
  type === "lowshelf" || type === "highshelf" || type === "peak" || type === "tilt";
export const isSlopeBand = (type: string) => type === "lowpass" || type === "highpass";

/** The prefix of band i's settings (from 0): none for the first, "b2." for the second. */
export const bandPrefix = (i: number) => (i === 0 ? "" : `b${i + 1}.`);

const FALLBACK: Record<string, SettingDescriptor> = {
  type: { name: "type", default: 4 },
  freq: { name: "freq", default: 1000 },
  q: { name: "q", default: 0.707 },
  gain: { name: "gain", default: 0 },
  slope: { name: "slope", default: 0 },
  bands: { name: "bands", default: 1 },
};

/** The descriptor of a band's field, or a plain one when the catalogue lacks it. */
export function bandSetting(
  settings: readonly SettingDescriptor[],
  i: number,
  field: string,
): SettingDescriptor {
  const name = bandPrefix(i) + field;
  return (
    settings.find((s) => s.name === name) ?? { ...(FALLBACK[field] as SettingDescriptor), name }
  );
}

export function bandCount(node: Json, settings: readonly SettingDescriptor[]): number {
  const count = Math.round(settingValue(node, bandSetting(settings, 0, "bands")));
  return Math.min(MAX_BANDS, Math.max(1, count));
}

export function readBand(node: Json, settings: readonly SettingDescriptor[], i: number): Band {
  const read = (field: string) => settingValue(node, bandSetting(settings, i, field));
  return {
    type: BAND_TYPES[read("type")] ?? "peak",
    freq: read("freq"),
    q: read("q"),
    gain: read("gain"),
    slope: Math.round(read("slope")),
  };
}

/** One biquad section's coefficients: numerator b0..b2, denominator a0..a2. */
export type Section = readonly [number, number, number, number, number, number];

/** The coefficients of one section (RBJ cookbook forms); none for an all-pass, which is flat. */
export function biquadSection(
  type: string,
  f0: number,
  q: number,
  gainDb: number,
  fs = 48000,
): Section | null {
  if (type === "allpass") return null;
  const F = Math.min(Math.max(f0, 10), 0.49 * fs);
  const Q = Math.max(q, 0.025);
  const w0 = (2 * Math.PI * F) / fs;
  const c = Math.cos(w0);
  const alpha = Math.sin(w0) / (2 * Q);
  const A = Math.pow(10, gainDb / 40);
  const g = 2 * Math.sqrt(A) * alpha;
  switch (type) {
    case "lowpass":
      return [(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha];
    case "highpass":
      return [(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha];
    case "bandpass":
      return [alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha];
    case "notch":
      return [1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha];
    case "lowshelf":
      return [
        A * (A + 1 - (A - 1) * c + g),
        2 * A * (A - 1 - (A + 1) * c),
        A * (A + 1 - (A - 1) * c - g),
        A + 1 + (A - 1) * c + g,
        -2 * (A - 1 + (A + 1) * c),
        A + 1 + (A - 1) * c - g,
      ];
    case "highshelf":
    case "tilt": {
      // A tilt is a high shelf lowered by half its gain, so it pivots.
      const k = type === "tilt" ? Math.pow(10, -gainDb / 40) : 1;
      return [
        k * A * (A + 1 + (A - 1) * c + g),
        k * -2 * A * (A - 1 + (A + 1) * c),
        k * A * (A + 1 + (A - 1) * c - g),
        A + 1 - (A - 1) * c + g,
        2 * (A - 1 - (A + 1) * c),
        A + 1 - (A - 1) * c - g,
      ];
    }
    default: // peak
      return [1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A];
  }
}

/** Cosines and sines of w and 2w at one frequency, shared by every section. */
type Phase = readonly [number, number, number, number];
const phaseAt = (f: number, fs = 48000): Phase => {
  const w = (2 * Math.PI * f) / fs;
  return [Math.cos(w), Math.cos(2 * w), Math.sin(w), Math.sin(2 * w)];
};

function sectionDb(s: Section, [c1, c2, s1, s2]: Phase): number {
  const nr = s[0] + s[1] * c1 + s[2] * c2;
  const ni = s[1] * s1 + s[2] * s2;
  const dr = s[3] + s[4] * c1 + s[5] * c2;
  const di = s[4] * s1 + s[5] * s2;
  // 20 log10 of the magnitude ratio, from the squared magnitudes.
  return 10 * Math.log10(Math.max(1e-18, (nr * nr + ni * ni) / (dr * dr + di * di)));
}

/** The response in dB at f of one biquad section. */
export function biquadResponseDb(
  type: string,
  f0: number,
  q: number,
  gainDb: number,
  f: number,
  fs = 48000,
): number {
  const section = biquadSection(type, f0, q, gainDb, fs);
  return section ? sectionDb(section, phaseAt(f, fs)) : 0;
}

const CASCADES: Record<number, readonly number[]> = {
  1: [0.5412, 1.3066],
  2: [0.5098, 0.6013, 0.9, 2.5629],
};

/** A band's sections; steep low- and high-passes are cascades whose last section takes the resonance. */
export function bandSections(band: Band): Section[] {
  const qs = isSlopeBand(band.type) ? CASCADES[band.slope] : undefined;
  const sections = qs
    ? qs.map((q, k) =>
        biquadSection(band.type, band.freq, k === qs.length - 1 ? (q * band.q) / 0.7071 : q, 0),
      )
    : [biquadSection(band.type, band.freq, band.q, band.gain)];
  return sections.filter((s): s is Section => s !== null);
}

/** A band's response in dB at f. */
export function bandResponseDb(band: Band, f: number): number {
  const phase = phaseAt(f);
  return bandSections(band).reduce((sum, s) => sum + sectionDb(s, phase), 0);
}

// The drawing: 300 by 150, 20 Hz to 20 kHz across, ±24 dB up and down.
export const EQ_W = 300;
export const EQ_H = 150;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
export const xOfFreq = (f: number) => (Math.log(f / 20) / Math.log(1000)) * EQ_W;
export const freqOfX = (x: number) => 20 * Math.pow(1000, clamp(x / EQ_W, 0, 1));
export const yOfDb = (db: number) => 75 - (db / 24) * 75;
export const dbOfY = (y: number) => clamp(((75 - y) / 75) * 24, -24, 24);

export const CURVE_POINTS = 121;

/** The summed response at the curve's 121 frequencies, each held to ±36 dB. */
export function curveDb(bands: readonly Band[]): number[] {
  const sections = bands.flatMap(bandSections);
  const out: number[] = [];
  for (let k = 0; k < CURVE_POINTS; k++) {
    const phase = phaseAt(20 * Math.pow(1000, k / (CURVE_POINTS - 1)));
    let sum = 0;
    for (const section of sections) sum += sectionDb(section, phase);
    out.push(clamp(sum, -36, 36));
  }
  return out;
}

/** The curve as an SVG path, coordinates with one decimal. */
export function curvePath(bands: readonly Band[]): string {
  return curveDb(bands)
    .map((db, k) => {
      const x = ((k / (CURVE_POINTS - 1)) * EQ_W).toFixed(1);
      return `${k === 0 ? "M" : "L"}${x} ${yOfDb(db).toFixed(1)}`;
    })
    .join(" ");
}
