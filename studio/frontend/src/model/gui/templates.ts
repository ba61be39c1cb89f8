// Templates of new layers and of the preset bar, and the cell of one control
// as the automatic interface draws it.
import type { BackendApi } from "../../bridge/api";
import { controlsOf, deepCopy, type Project } from "../types";
import { flattenLayers, type Layer } from "./paths";

export interface PaletteEntry {
  type: string;
  label: string;
  group: "controls" | "graphics";
}

export const addPalette: readonly PaletteEntry[] = [
  { type: "knob", label: "Knob", group: "controls" },
  { type: "slider", label: "Slider", group: "controls" },
  { type: "button", label: "Button", group: "controls" },
  { type: "switch", label: "Switch", group: "controls" },
  { type: "menu", label: "Drop-down", group: "controls" },
  { type: "segmented", label: "Options", group: "controls" },
  { type: "number", label: "Number box", group: "controls" },
  { type: "xy", label: "XY pad", group: "controls" },
  { type: "label", label: "Value", group: "controls" },
  { type: "meter", label: "Level meter", group: "controls" },
  { type: "presets", label: "Presets", group: "controls" },
  { type: "image", label: "Image", group: "graphics" },
  { type: "rect", label: "Rectangle", group: "graphics" },
  { type: "ellipse", label: "Circle", group: "graphics" },
  { type: "text", label: "Text", group: "graphics" },
  { type: "group", label: "Group", group: "graphics" },
  { type: "lottie", label: "Animation", group: "graphics" },
];

/** The English label of a layer kind (screens pass it to `translate`). */
export function layerKindLabel(kind: string): string {
  if (kind === "presetName") return "Preset name";
  if (kind === "presetButton") return "Preset button";
  return addPalette.find((entry) => entry.type === kind)?.label ?? kind;
}

const stepped = (control: { labels?: unknown }) =>
  Array.isArray(control.labels) && control.labels.length > 0;

export function pickControl(project: Project, wantStepped: boolean): string | undefined {
  const controls = controlsOf(project);
  const sort = controls.filter((control) => stepped(control) === wantStepped);
  const gui = project.gui ?? {};
  const used = new Set(flattenLayers(gui).map(({ layer }) => layer.param));
  return (sort.find((control) => !used.has(control.id)) ?? sort[0] ?? controls[0])?.id;
}

const withParam = (id: string | undefined): Layer => (id === undefined ? {} : { param: id });

export function newLayer(kind: string, project: Project, [W, H]: [number, number]): Layer {
  const continuous = () => withParam(pickControl(project, false));
  const steppedId = () => withParam(pickControl(project, true));
  let layer: Layer;
  switch (kind) {
    case "rect":
      layer = { w: 160, h: 100, radius: 12, fill: "#2a2a32" };
      break;
    case "ellipse":
      layer = { w: 100, h: 100, fill: "#2a2a32" };
      break;
    case "text":
      layer = { w: 220, h: 32, text: "Text", size: 20, color: "#f2f2f2" };
      break;
    case "knob":
      layer = {
        w: 80,
        h: 80,
        ...continuous(),
        style: {
          kind: "vector",
          body: { fill: "#2a2d33", stroke: { color: "#3e424a", width: 1 } },
          track: { color: "#34373e", width: 4 },
          arc: { color: "#a855f7", width: 4 },
          pointer: { color: "#ecedef", width: 3 },
        },
      };
      break;
    case "slider":
      layer = { w: 36, h: 160, ...continuous(), style: { track: "#34373e", fill: "#a855f7" } };
      break;
    case "switch":
      layer = { w: 60, h: 26, ...steppedId() };
      break;
    case "button": {
      const param = steppedId();
      const state = (fill: string) => ({ type: "rect", w: 80, h: 32, radius: 8, fill });
      layer = {
        w: 80,
        h: 32,
        ...param,
        mode: "toggle",
        states: [state("#2a2d33"), state("#7c3aed")],
        children: [
          { type: "label", w: 80, h: 32, ...param, format: "{name}", size: 12.5, color: "#ececf1" },
        ],
      };
      break;
    }
    case "menu":
      layer = { w: 130, h: 28, ...steppedId(), size: 13, color: "#ececf1" };
      break;
    case "segmented":
      layer = { w: 200, h: 28, ...steppedId(), size: 12 };
      break;
    case "number":
      layer = {
        w: 90,
        h: 32,
        ...continuous(),
        size: 15,
        color: "#ececf1",
        style: { border: { color: "#34343c", width: 1 } },
      };
      break;
    case "xy": {
      const sliders = controlsOf(project).filter((control) => !stepped(control));
      layer = { w: 200, h: 160 };
      const first = sliders[0]?.id;
      const second = sliders[1]?.id ?? first;
      if (first !== undefined) layer.paramX = first;
      if (second !== undefined) layer.paramY = second;
      break;
    }
    case "label":
      layer = { w: 120, h: 20, ...continuous(), size: 13, color: "#b996f4" };
      break;
    case "meter":
      layer = {
        w: 12,
        h: 140,
        source: "out.peak",
        style: { kind: "bar", background: "#0c0c0f", radius: 3 },
      };
      break;
    case "group":
      layer = { w: 240, h: 160, children: [] };
      break;
    default:
      layer = { w: 120, h: 120 };
  }
  return centred({ type: kind, ...layer }, [W, H]);
}

function centred(layer: Layer, [W, H]: [number, number]): Layer {
  const { type, w, h, ...rest } = layer;
  return {
    type,
    x: Math.round((W - w) / 2),
    y: Math.round((H - h) / 2),
    w,
    h,
    ...rest,
  };
}

export function pictureLayer(
  kind: string,
  file: string,
  size: [number, number] | null | undefined,
  [W, H]: [number, number],
): Layer {
  const [pw, ph] = size ?? [160, 160];
  const k = Math.min(1, (0.6 * W) / pw, (0.6 * H) / ph);
  return centred({ type: kind, src: file, w: Math.round(pw * k), h: Math.round(ph * k) }, [W, H]);
}

const PRESET_ICONS: Record<string, string[]> = {
  prev: ["M15 6l-6 6 6 6"],
  next: ["M9 6l6 6-6 6"],
  save: ["M5 3h11l3 3v15H5z", "M8 3v5h7V3M8 21v-7h8v7"],
  menu: ["M5 7h14M5 12h14M5 17h14"],
};

export function presetButtonLayer(action: string, x: number, n: number): Layer {
  const paths = (PRESET_ICONS[action] ?? PRESET_ICONS.menu ?? [])
    .map((d) => `<path d="${d}"/>`)
    .join("");
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#c8c8d2" ' +
    `stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${paths}</svg>`;
  return {
    type: "presetButton",
    action,
    x,
    y: 0,
    w: n,
    h: n,
    children: [{ type: "image", x: 0.2 * n, y: 0.2 * n, w: 0.6 * n, h: 0.6 * n, svg }],
  };
}

export function presetBarGroup(x: number, y: number, w = 280, h = 30): Layer {
  return {
    type: "group",
    name: "Presets",
    x: Math.round(x),
    y: Math.round(y),
    w,
    h,
    children: [
      {
        type: "rect",
        x: 0,
        y: 0,
        w,
        h,
        radius: 0.3 * h,
        fill: "#18181c",
        stroke: { color: "#34343c", width: 1 },
      },
      presetButtonLayer("prev", 0, h),
      { type: "presetName", x: h, y: 0, w: w - 3 * h, h, size: 13, color: "#ececf1" },
      presetButtonLayer("next", w - 2 * h, h),
      presetButtonLayer("save", w - h, h),
    ],
  };
}

/** The group that draws one control as the automatic interface does, or nothing. */
export async function controlCellGroup(
  api: Pick<BackendApi, "guiControlCell">,
  project: Project,
  dir: string,
  id: string,
  x: number,
  y: number,
): Promise<Layer | undefined> {
  const control = controlsOf(project).find((c) => c.id === id);
  if (!control) return undefined;
  let cell: unknown;
  try {
    cell = await api.guiControlCell(dir, JSON.stringify(project), id);
  } catch {
    return undefined;
  }
  if (!Array.isArray(cell) || cell.length === 0) return undefined;
  const group: Layer = {
    type: "group",
    name: control.name ?? control.id,
    x: Math.round(x),
    y: Math.round(y),
    w: 104,
    h: 124,
    children: cell,
  };
  if (control.visibleWhen) group.bind = { visible: deepCopy(control.visibleWhen) };
  return group;
}
