// The layer inspector's rules as plain functions: number and colour entry,
// fills and gradients, effects, blend modes, bindings, meter sources and the
// size edits that keep proportions or a group's content.
import { keepsRatio, type Layer } from "../../model/gui/paths";
import {
  controlsOf,
  isObject,
  nodesOf,
  type Json,
  type ModuleDescriptor,
  type Project,
} from "../../model/types";

/** A typed number, a comma counting as the decimal point; null when it is not one. */
export function parseNumber(text: string): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "" || !/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

export const clampTo = (value: number, min?: number, max?: number) =>
  Math.min(max ?? Infinity, Math.max(min ?? -Infinity, value));

export const shownNumber = (value: number) => String(Math.round(value * 100) / 100);

export const isColourText = (text: string) =>
  /^#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(text);

/** The #rrggbb the system chooser works on: "#rgb" expanded, anything invalid black. */
export function chooserColour(value: unknown): string {
  if (typeof value !== "string" || !isColourText(value)) return "#000000";
  const hex = value.slice(1);
  if (hex.length === 3) return `#${[...hex].map((c) => c + c).join("")}`.toLowerCase();
  return `#${hex.slice(0, 6)}`.toLowerCase();
}

/** A chosen #rrggbb keeps the alpha of an eight-digit value. */
export function withAlphaOf(chosen: string, value: unknown): string {
  if (typeof value === "string" && /^#[0-9a-f]{8}$/i.test(value)) return chosen + value.slice(7);
  return chosen;
}

export type FillKind = "solid" | "linear" | "radial";
export type Stop = [number, string];

export function fillKind(fill: unknown): FillKind {
  if (!isObject(fill)) return "solid";
  return Array.isArray(fill.radial) ? "radial" : "linear";
}

export function fillStops(fill: unknown): Stop[] {
  if (isObject(fill) && Array.isArray(fill.stops)) return fill.stops as Stop[];
  return [
    [0, typeof fill === "string" ? fill : "#2a2a32"],
    [1, "#141418"],
  ];
}

export function switchFill(fill: unknown, kind: FillKind): Json {
  const stops = fillStops(fill);
  if (kind === "solid") return stops[0]?.[1] ?? "#2a2a32";
  if (kind === "linear") return { linear: [0, 0, 0, 1], stops };
  return { radial: [0.5, 0.5, 0.7], stops };
}

const round3 = (n: number) => Math.round(n * 1000) / 1000;

export function gradientAngle(line: readonly number[]): number {
  const [x1 = 0, y1 = 0, x2 = 0, y2 = 1] = line;
  return Math.round((Math.atan2(x2 - x1, y2 - y1) * 180) / Math.PI);
}

export function gradientLine(angle: number): number[] {
  const a = (angle * Math.PI) / 180;
  return [
    0.5 - Math.sin(a) / 2,
    0.5 - Math.cos(a) / 2,
    0.5 + Math.sin(a) / 2,
    0.5 + Math.cos(a) / 2,
  ].map((n) => round3(n) + 0);
}

export const blendModes: readonly [string, string][] = [
  ["normal", "Normal"],
  ["multiply", "Multiply"],
  ["screen", "Screen"],
  ["overlay", "Overlay"],
  ["darken", "Darken"],
  ["lighten", "Lighten"],
  ["colorDodge", "Colour dodge"],
  ["colorBurn", "Colour burn"],
  ["hardLight", "Hard light"],
  ["softLight", "Soft light"],
  ["difference", "Difference"],
  ["exclusion", "Exclusion"],
  ["hue", "Hue"],
  ["saturation", "Saturation"],
  ["color", "Colour"],
  ["luminosity", "Luminosity"],
  ["add", "Add"],
];

export const effectTemplates: readonly { label: string; record: Record<string, Json> }[] = [
  {
    label: "Shadow",
    record: { type: "dropShadow", color: "#000000", opacity: 0.6, angle: 90, distance: 4, blur: 6 },
  },
  {
    label: "Glow",
    record: { type: "dropShadow", color: "#a855f7", opacity: 0.8, angle: 0, distance: 0, blur: 10 },
  },
  { label: "Blur", record: { type: "blur", sigma: 4 } },
  { label: "Recolour", record: { type: "fill", color: "#a855f7" } },
  { label: "Tint", record: { type: "tint", black: "#000000", white: "#a855f7", intensity: 100 } },
  {
    label: "Tritone",
    record: {
      type: "tritone",
      shadow: "#101018",
      midtone: "#a855f7",
      highlight: "#fff4e0",
      blend: 0,
    },
  },
];

export function effectTitle(effect: Record<string, Json>): string {
  if (effect.type === "dropShadow") return effect.distance === 0 ? "Glow" : "Shadow";
  const label = { blur: "Blur", fill: "Recolour", tint: "Tint", tritone: "Tritone" }[
    String(effect.type)
  ];
  return label ?? String(effect.type);
}

export const bindableProperties: readonly [string, string][] = [
  ["rotation", "Rotation"],
  ["opacity", "Opacity"],
  ["visible", "Visible"],
  ["x", "Horizontal position"],
  ["y", "Vertical position"],
  ["w", "Layer width"],
  ["h", "Layer height"],
  ["scale", "Size"],
  ["frame", "Animation frame"],
];

export function newBinding(property: string, project: Project): Record<string, Json> {
  const first = controlsOf(project)[0]?.id;
  const source: Record<string, Json> = first === undefined ? {} : { param: first };
  switch (property) {
    case "visible":
      return { ...source, equals: 1 };
    case "rotation":
      return { ...source, from: -135, to: 135 };
    case "opacity":
      return { ...source, from: 0.2, to: 1 };
    case "scale":
      return { ...source, from: 1, to: 1.2 };
    default:
      return { ...source, from: 0, to: 100 };
  }
}

/** The binding following another source: its other fields are kept. */
export function rebind(binding: Record<string, Json>, choice: { param?: string; meter?: string }) {
  const { param: _p, meter: _m, range: _r, ...rest } = binding;
  return { ...rest, ...choice };
}

export function meterSources(
  project: Project,
  modules: readonly ModuleDescriptor[],
): [string, string][] {
  const out: [string, string][] = [
    ["out.peak", "Output level"],
    ["out.peakL", "Output level (left)"],
    ["out.peakR", "Output level (right)"],
    ["in.peak", "Input level"],
    ["in.peakL", "Input level (left)"],
    ["in.peakR", "Input level (right)"],
  ];
  for (const node of nodesOf(project)) {
    if (!isObject(node) || typeof node.id !== "string") continue;
    const type = modules.find((m) => m.type === node.type);
    const name =
      typeof node.label === "string" && node.label ? node.label : blockName(String(node.type));
    for (const meter of type?.meters ?? [])
      out.push([`${node.id}.${meter}`, `${name}: ${meter === "gr" ? "gain reduction" : meter}`]);
  }
  return out;
}

/** A block type's name for people: its first letter raised. */
export const blockName = (type: string) => type.charAt(0).toUpperCase() + type.slice(1);

/**
 * Sets W or H as the inspector does: a group first keeps its content size so
 * that its children scale, and a layer that keeps its ratio changes the other side.
 */
export function setSide(layer: Layer, side: "w" | "h", value: number): void {
  const v = Math.max(1, value);
  const w = layer.w;
  const h = layer.h;
  const both = typeof w === "number" && typeof h === "number";
  if (layer.type === "group" && both && !Array.isArray(layer.content)) layer.content = [w, h];
  if (keepsRatio(layer) && both && w > 0 && h > 0) {
    if (side === "w") layer.h = Math.max(1, Math.round((v * h) / w));
    else layer.w = Math.max(1, Math.round((v * w) / h));
  }
  layer[side] = v;
}

/** Stores a field, or removes it when it equals its default. */
export function setOrRemove(
  target: Record<string, Json>,
  key: string,
  value: Json,
  fallback: Json,
) {
  if (value === fallback || value === undefined) delete target[key];
  else target[key] = value;
}
