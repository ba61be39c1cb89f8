// The stage's frames as "gui_frame" answers them when the page names the
// frame its canvas shows ("since"): the serial of the new frame, then the
// areas that changed, each with its place and RGBA pixels. A whole frame is
// one area of the canvas's size; an empty answer means nothing changed.
//
// Layout, in 32-bit little-endian words: serial, number of areas n, then
// x, y, width, height per area; after them each area's pixels in that order,
// rows top to bottom.

export interface FrameArea {
  x: number;
  y: number;
  w: number;
  h: number;
  pixels: Uint8ClampedArray<ArrayBuffer>;
}

export interface FramePatch {
  serial: number;
  areas: FrameArea[];
}

const HEAD_WORDS = 2;
const AREA_WORDS = 4;

/**
 * The patch in `bytes` for a canvas of w × h pixels; null when the bytes are
 * not one: too short, an area empty or outside the canvas, or pixels that do
 * not fill the answer exactly.
 */
export function readFramePatch(bytes: ArrayBuffer, w: number, h: number): FramePatch | null {
  if (bytes.byteLength < HEAD_WORDS * 4) return null;
  const words = new DataView(bytes);
  const serial = words.getUint32(0, true);
  const count = words.getUint32(4, true);
  let at = (HEAD_WORDS + AREA_WORDS * count) * 4;
  if (count === 0 || at > bytes.byteLength) return null;
  const areas: FrameArea[] = [];
  for (let i = 0; i < count; i++) {
    const word = (k: number) => words.getUint32((HEAD_WORDS + AREA_WORDS * i + k) * 4, true);
    const [x, y, aw, ah] = [word(0), word(1), word(2), word(3)];
    if (aw === 0 || ah === 0 || x + aw > w || y + ah > h) return null;
    const size = aw * ah * 4;
    if (at + size > bytes.byteLength) return null;
    areas.push({ x, y, w: aw, h: ah, pixels: new Uint8ClampedArray(bytes, at, size) });
    at += size;
  }
  return at === bytes.byteLength ? { serial, areas } : null;
}

/** The bytes of a patch, as the back end writes them (for tests and benches). */
export function framePatchBytes(
  serial: number,
  areas: { x: number; y: number; w: number; h: number; pixels: ArrayLike<number> }[],
): ArrayBuffer {
  const head = (HEAD_WORDS + AREA_WORDS * areas.length) * 4;
  const size = areas.reduce((sum, a) => sum + a.pixels.length, head);
  const bytes = new ArrayBuffer(size);
  const words = new DataView(bytes);
  words.setUint32(0, serial, true);
  words.setUint32(4, areas.length, true);
  let at = head;
  areas.forEach((a, i) => {
    [a.x, a.y, a.w, a.h].forEach((v, k) =>
      words.setUint32((HEAD_WORDS + AREA_WORDS * i + k) * 4, v, true),
    );
    new Uint8Array(bytes, at, a.pixels.length).set(a.pixels);
    at += a.pixels.length;
  });
  return bytes;
}
