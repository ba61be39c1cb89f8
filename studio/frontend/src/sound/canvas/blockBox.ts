// The size of a plain block and the places of its handles, known before it is
// drawn, so that the canvas component draws such a block and its cables in one
// pass instead of measuring every block before it draws a single cable. A plain
// block has one input (or none), one output (or none) and no subtitle: it is as
// wide as its title needs beside the icon, and at least its least width, and as
// high as its least height (the sizes of `.ov-node` and the handles' places by
// `.ov-port` and `.mod-handle`, in the stylesheets). The graph's ends (input,
// output, sidechain) are plain blocks too, outlined by a border. Every other
// block is measured by the canvas component, and so is a block the browser
// draws at another size than this one (its font not loaded yet, say).
import { Position, type NodeHandle } from "@xyflow/react";
import { MAIN_OUTPUT, MOD_HANDLE, type BlockData } from "./items";
import type { Size } from "./sizes";
import { PORT_TOP } from "./cables/route";

/** The least size of a block. */
export const PLAIN_BLOCK: Size = { width: 140, height: 52 };
/** The least width of an end of the graph, and its border (`.ov-node.io`). */
const END_WIDTH = 104;
const END_BORDER = 1.5;
/** The widest title (`.ov-node-title`): a longer one ends in an ellipsis. */
const TITLE_MAX = 220;
/** Beside the title: the padding (14 a side), the icon (30) and the gap (10). */
const BESIDE_TITLE = 14 * 2 + 30 + 10;
/** The browser lays text out in 64ths of a px. */
const layoutUnits = (px: number) => Math.ceil(px * 64) / 64;
const PORT = 10;
const MOD = 6;
const IO_TYPES = new Set(["input", "output", "sidechain"]);

/**
 * A border's width as the browser draws it: whole device pixels, at least one
 * (so a 1.5 px border is 1 px wide on a screen of one device pixel per px).
 */
export function drawnBorder(px: number, pixelRatio: number): number {
  const device = px * pixelRatio;
  return (device < 1 ? 1 : Math.floor(device)) / pixelRatio;
}

/** A title's width in px, or null while it cannot be measured before it is drawn. */
export type TitleWidth = (title: string) => number | null;

export interface BlockBox {
  measured: Size;
  handles: NodeHandle[];
}

/**
 * The block's size and handles when it is a plain block whose title can be
 * measured, else null. The size is in whole px, as the canvas component
 * measures it; the output sits on the block's exact edge.
 */
export function plainBlockBox(
  data: BlockData,
  titleWidth: TitleWidth,
  pixelRatio = 1,
): BlockBox | null {
  if (data.modulator || data.subtitle !== null) return null;
  if (data.inputs.length > 1 || data.outputs.length > 1) return null;
  const title = titleWidth(data.title);
  if (title === null) return null;
  const end = IO_TYPES.has(data.type);
  const border = end ? drawnBorder(END_BORDER, pixelRatio) : 0;
  const least = end ? END_WIDTH : PLAIN_BLOCK.width;
  const w = Math.max(least, 2 * border + BESIDE_TITLE + Math.min(TITLE_MAX, layoutUnits(title)));
  // An end's ports are drawn as if its border were 1.5 px wide (`.ov-node.io .ov-port`).
  const top = border + PORT_TOP - PORT / 2 - (end ? END_BORDER : 0);
  const handles: NodeHandle[] = [];
  if (data.modulated && !end)
    handles.push({
      id: MOD_HANDLE,
      type: "target",
      position: Position.Top,
      x: w / 2 - MOD / 2,
      y: -MOD / 2,
      width: MOD,
      height: MOD,
    });
  if (data.inputs.length === 1)
    handles.push({
      id: data.inputs[0]!,
      type: "target",
      position: Position.Left,
      x: border - PORT / 2,
      y: top,
      width: PORT,
      height: PORT,
    });
  if (data.sendsAudio)
    handles.push({
      id: MAIN_OUTPUT,
      type: "source",
      position: Position.Right,
      x: w - border - PORT / 2,
      y: top,
      width: PORT,
      height: PORT,
    });
  return { measured: { width: Math.round(w), height: PLAIN_BLOCK.height }, handles };
}

const widths = new Map<string, number>();
let context: OffscreenCanvasRenderingContext2D | null | undefined;

/**
 * A block title's width in the page's font, by an off-screen canvas's text
 * measure; null where there is no such canvas. Before the page's font is
 * loaded the measure takes a fallback font: a title that then seems to fit but
 * does not only makes the canvas component measure its block.
 */
export const titleWidth: TitleWidth = (title) => {
  const known = widths.get(title);
  if (known !== undefined) return known;
  if (context === undefined)
    context =
      typeof OffscreenCanvas === "undefined" ? null : new OffscreenCanvas(1, 1).getContext("2d");
  if (!context) return null;
  const family = getComputedStyle(document.body).fontFamily || "sans-serif";
  const font = `650 13px ${family}`;
  context.font = font;
  const width = context.measureText(title).width;
  // Measured in a fallback font while the page's font is loading: measured again next time.
  if (document.fonts?.status !== "loading") widths.set(title, width);
  return width;
};
