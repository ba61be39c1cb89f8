// The rules of the per-kind look editors that are more than storing a field:
// the knob's style switch, the button's positions and states, the preset
// name's format, and the lines that tell of a stretched picture or a scaled group.
import type { Layer } from "../../model/gui/paths";
import { controlsOf, isObject, type Json, type Project } from "../../model/types";

/** Choosing a knob style replaces the whole style (nothing of the former one is kept). */
export function knobStyle(kind: string): Record<string, Json> {
  return kind === "filmstrip" ? { kind, frames: 64 } : { kind };
}

/** The positions of a switch or button: the labels of its control, else Off and On. */
export function buttonPositions(layer: Layer, project: Project): string[] {
  const control = controlsOf(project).find((c) => c.id === layer.param);
  if (control && Array.isArray(control.labels) && control.labels.length > 0)
    return control.labels.map(String);
  return ["Off", "On"];
}

export type ButtonStyle = "pill" | "images" | "custom";

export function buttonStyle(layer: Layer): ButtonStyle {
  if (!Array.isArray(layer.states)) return "pill";
  return layer.states.length > 0 &&
    layer.states.every((s: Json) => isObject(s) && s.type === "image")
    ? "images"
    : "custom";
}

/** Stores a style on a switch or button (inside an edit). */
export function setButtonStyle(
  layer: Layer,
  style: "simple" | "colours" | "images",
  positions: number,
) {
  if (style === "simple") {
    delete layer.states;
    return;
  }
  const h = typeof layer.h === "number" ? layer.h : 26;
  layer.states = Array.from({ length: positions }, (_, i) =>
    style === "images"
      ? { type: "image" }
      : { type: "rect", radius: h / 2, fill: i === 0 ? "#2a2d33" : "#a855f7" },
  );
}

export const PRESET_NAME_FORMAT = "{name}{modified}";

export const marksEdited = (layer: Layer) =>
  (typeof layer.format === "string" ? layer.format : PRESET_NAME_FORMAT).includes("{modified}");

/** The "Mark edited presets with *" box: checked removes the format, unchecked stores "{name}". */
export function setMarksEdited(layer: Layer, on: boolean) {
  if (on) delete layer.format;
  else layer.format = "{name}";
}

/** "Image stretched ×{k}" when a fitted picture carries an aspect; null otherwise. */
export function stretchLine(layer: Layer): string | null {
  const fit = typeof layer.fit === "string" ? layer.fit : "stretch";
  if (fit === "stretch" || typeof layer.aspect !== "number") return null;
  return layer.aspect.toFixed(2);
}

/** The content scale of a group as rounded percentages, when it differs from 1 by more than 0.005. */
export function groupScaled(layer: Layer): [number, number] | null {
  if (!Array.isArray(layer.content) || layer.content.length !== 2) return null;
  const [cw, ch] = layer.content as [number, number];
  if (!(cw > 0 && ch > 0)) return null;
  const fx = (typeof layer.w === "number" ? layer.w : cw) / cw;
  const fy = (typeof layer.h === "number" ? layer.h : ch) / ch;
  if (Math.abs(fx - 1) <= 0.005 && Math.abs(fy - 1) <= 0.005) return null;
  return [Math.round(fx * 100), Math.round(fy * 100)];
}

/** The layer's style object, made when absent (inside an edit). */
export function styleOf(layer: Layer): Record<string, Json> {
  if (!isObject(layer.style)) layer.style = {};
  return layer.style;
}
