// A block type's icon as a bitmap picture, drawn once per type, colour and
// size. The browser paints an SVG picture anew for every element that shows
// it, so a canvas of hundreds of blocks paints hundreds of icons on its first
// draw; a bitmap it only copies. Where the page has no 2D canvas to draw on,
// the icon's SVG picture stands in.
import { blockIconLine, blockIconPicture, ICON_GRID, ICON_STROKE } from "./BlockIcon";

const bitmaps = new Map<string, string>();

/** The icon drawn `pixels` wide and high, as a PNG file; null without a 2D canvas. */
function drawIcon(type: string, colour: string, pixels: number): string | null {
  if (typeof Path2D === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = pixels;
  canvas.height = pixels;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.scale(pixels / ICON_GRID, pixels / ICON_GRID);
  context.strokeStyle = colour;
  context.lineWidth = ICON_STROKE;
  context.lineCap = "round";
  context.lineJoin = "round";
  context.stroke(new Path2D(blockIconLine(type)));
  return canvas.toDataURL("image/png");
}

/**
 * A block type's icon with lines of `colour` as a CSS picture (a `url()`) of
 * `pixels` by `pixels`, to fill a square box: as many pixels as the box takes
 * on the screen at its largest, so that it is never drawn larger than it is.
 */
export function blockIconBitmap(type: string, colour: string, pixels: number): string {
  const size = Math.max(1, Math.ceil(pixels));
  const key = `${size} ${colour} ${type}`;
  let picture = bitmaps.get(key);
  if (picture === undefined) {
    const file = drawIcon(type, colour, size);
    picture = file === null ? blockIconPicture(type, colour) : `url("${file}")`;
    bitmaps.set(key, picture);
  }
  return picture;
}
