// A block type's badge: its icon drawn in its colour on a square.
import type { CSSProperties } from "react";
import { scalePath } from "./iconPath";
import { CATALOGUE, DEFAULT_COLOR } from "./rows";

const PLAIN_LINE = "M4 12h16";
/** Icons are drawn on a grid of 24 with lines 2 wide, at 60 % of the badge. */
export const ICON_GRID = 24;
export const ICON_STROKE = 2;

/** A block type's icon: its line on the icons' grid. */
export const blockIconLine = (type: string) => CATALOGUE[type]?.icon ?? PLAIN_LINE;

const drawn = new Map<string, string>();

/** The icon's path at `k` times its size, worked out once per icon and size. */
function iconAt(icon: string, k: number): string {
  const key = `${k} ${icon}`;
  let d = drawn.get(key);
  if (d === undefined) {
    d = scalePath(icon, k);
    drawn.set(key, d);
  }
  return d;
}

/** A block type's icon path for a badge of `size`, drawn in a box of 60 % of it. */
export const blockIconPath = (type: string, size: number) =>
  iconAt(blockIconLine(type), (size * 0.6) / ICON_GRID);

const pictures = new Map<string, string>();

/**
 * A block type's icon as a CSS picture (a `url()` of an SVG file) with lines of
 * `colour`, to fill a square box of any size. A canvas has one icon per block:
 * drawn as a picture, an icon is no element of its own that the browser lays
 * out, paints and layers on every frame.
 */
export function blockIconPicture(type: string, colour: string): string {
  const key = `${colour} ${type}`;
  let picture = pictures.get(key);
  if (picture === undefined) {
    const svg =
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${ICON_GRID} ${ICON_GRID}" fill="none" ` +
      `stroke="${colour}" stroke-width="${ICON_STROKE}" stroke-linecap="round" stroke-linejoin="round">` +
      `<path d="${blockIconLine(type)}"/></svg>`;
    picture = `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
    pictures.set(key, picture);
  }
  return picture;
}

export function BlockIcon({ type, size = 30 }: { type: string; size?: number }) {
  const row = CATALOGUE[type];
  const style = {
    "--cap": row?.color ?? DEFAULT_COLOR,
    width: size,
    height: size,
  } as CSSProperties;
  const inner = size * 0.6;
  const k = inner / ICON_GRID;
  // Every icon lies well inside its grid: nothing needs clipping.
  return (
    <span className="block-icon" style={style} aria-hidden="true">
      <svg
        width={inner}
        height={inner}
        overflow="visible"
        fill="none"
        stroke="var(--cap)"
        strokeWidth={ICON_STROKE * k}
        strokeLinecap="round"
        strokeLinejoin="round"
      >
        <path d={blockIconPath(type, size)} />
      </svg>
    </span>
  );
}
