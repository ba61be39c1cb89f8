// The header of a custom DSP program as the page reads it: its slider lines
// become knobs and menus, stored in the block's "s1".."s16" settings.
import { translate } from "../../i18n/language";
import { isObject, type Json } from "../../model/types";

export interface Slider {
  index: number;
  name: string;
  unit: string;
  def: number;
  min: number;
  max: number;
  step: number;
  choices: string[];
  hidden: boolean;
}

const NUM = "([0-9eE.+-]+)";
const SLIDER_LINE = new RegExp(
  `^\\s*slider(\\d+)\\s*:\\s*(?:[A-Za-z_.][A-Za-z0-9_.]*\\s*=\\s*)?${NUM}\\s*<\\s*${NUM}\\s*,\\s*${NUM}\\s*(?:,\\s*${NUM}\\s*)?(?:\\{([^}]*)\\}\\s*)?>(.*)$`,
);
const UNIT = /\(([^)]{1,8})\)$/;

export function parseSliders(code: string): Slider[] {
  const sliders: Slider[] = [];
  for (const line of code.split(/\r?\n/)) {
    if (line.startsWith("@")) break;
    const m = SLIDER_LINE.exec(line);
    if (!m) continue;
    const index = Number(m[1]);
    const [def, min, max] = [Number(m[2]), Number(m[3]), Number(m[4])];
    const step = m[5] === undefined ? 0 : Number(m[5]);
    if (index < 1 || index > 16 || [def, min, max, step].some(Number.isNaN)) continue;
    let label = (m[7] ?? "").trim();
    const hidden = label.startsWith("-");
    if (hidden) label = label.slice(1).trim();
    let unit = "";
    const u = UNIT.exec(label);
    if (u) {
      unit = (u[1] as string).trim();
      label = label.slice(0, u.index).trim();
    }
    const choices = m[6] === undefined ? [] : m[6].split(",").map((c) => c.trim());
    sliders.push({ index, name: label, unit, def, min, max, step, choices, hidden });
  }
  return sliders;
}

/** The decimals that show a step exactly (0.25 needs two), at most 4. */
function stepDecimals(step: number): number {
  for (let d = 0; d < 4; d++) {
    const scaled = step * 10 ** d;
    if (Math.abs(scaled - Math.round(scaled)) < 1e-9 * Math.max(1, scaled)) return d;
  }
  return 4;
}

export function sliderValueText(slider: Slider, value: number): string {
  const decimals = slider.step > 0 ? stepDecimals(slider.step) : Math.abs(value) < 10 ? 2 : 1;
  const text = value.toFixed(decimals);
  return slider.unit ? `${text} ${slider.unit}` : text;
}

/** A knob value on the slider's steps. */
export const onStep = (slider: Slider, value: number) =>
  slider.step > 0 ? Math.round(value / slider.step) * slider.step : value;

/** The stored value of a slider, or its default. */
export function sliderValue(params: Json, slider: Slider): number {
  const stored = isObject(params) ? params[`s${slider.index}`] : undefined;
  return typeof stored === "number" ? stored : slider.def;
}

/** Gives new sliders their defaults and drops the settings of sliders that are gone. */
export function alignSliders(params: Record<string, Json>, sliders: readonly Slider[]): void {
  const indexes = new Set(sliders.map((s) => s.index));
  for (const slider of sliders)
    if (!Object.hasOwn(params, `s${slider.index}`)) params[`s${slider.index}`] = slider.def;
  for (const key of Object.keys(params)) {
    const m = /^s(\d+)$/.exec(key);
    if (m && !indexes.has(Number(m[1]))) delete params[key];
  }
}

const LINE = /^line (\d+):\s*/;

/** The line an error names ("line 12: ..."), or null. */
export function errorLine(error: string): number | null {
  const m = /^line (\d+)/.exec(error);
  return m ? Number(m[1]) : null;
}

/** "line 12: x" -> "Not running: Line 12: x" (translated). */
export function checkErrorText(error: string): string {
  const m = LINE.exec(error);
  const rest = m
    ? `${translate("Line {n}", { n: Number(m[1]) })}: ${error.slice(m[0].length)}`
    : error;
  return `${translate("Not running")}: ${rest}`;
}
