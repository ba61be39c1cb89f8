// A block's icon as a bitmap, drawn once per type, colour and size, and its SVG
// picture where the page has no 2D canvas.
import { afterEach, describe, expect, it, vi } from "vitest";
import { blockIconLine, blockIconPicture } from "./BlockIcon";
import { blockIconBitmap } from "./iconBitmap";

/** A 2D canvas that notes what is drawn on it. */
function fakeCanvas() {
  const drawn: unknown[][] = [];
  const context = {
    scale: (x: number, y: number) => drawn.push(["scale", x, y]),
    stroke: (path: { d: string }) =>
      drawn.push(["stroke", path.d, context.strokeStyle, context.lineWidth, context.lineCap]),
    strokeStyle: "",
    lineWidth: 1,
    lineCap: "butt",
    lineJoin: "miter",
  };
  vi.stubGlobal(
    "Path2D",
    class {
      constructor(readonly d: string) {}
    },
  );
  const sizes: number[][] = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (
    this: HTMLCanvasElement,
  ) {
    sizes.push([this.width, this.height]);
    return context as unknown as CanvasRenderingContext2D;
  } as never);
  vi.spyOn(HTMLCanvasElement.prototype, "toDataURL").mockReturnValue("data:image/png;base64,AA");
  return { drawn, sizes };
}

describe("blockIconBitmap", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("draws the type's icon line in the colour, 2 wide on the icons' grid with round ends, over the whole bitmap, once", () => {
    const { drawn, sizes } = fakeCanvas();
    const picture = blockIconBitmap("delay", "#15171a", 71.5);
    expect(picture).toBe('url("data:image/png;base64,AA")');
    // Whole pixels, at least as many as asked for; the grid of 24 fills them.
    expect(sizes).toEqual([[72, 72]]);
    expect(drawn).toEqual([
      ["scale", 3, 3],
      ["stroke", blockIconLine("delay"), "#15171a", 2, "round"],
    ]);
    expect(blockIconBitmap("delay", "#15171a", 72)).toBe(picture);
    expect(drawn).toHaveLength(2);
    // Another colour or size is drawn on its own.
    blockIconBitmap("delay", "#a3a7af", 72);
    blockIconBitmap("delay", "#15171a", 36);
    expect(sizes).toEqual([
      [72, 72],
      [72, 72],
      [36, 36],
    ]);
  });

  it("is the icon's SVG picture where the page has no 2D canvas", () => {
    // jsdom has neither paths nor a 2D canvas.
    expect(blockIconBitmap("reverb", "#15171a", 36)).toBe(blockIconPicture("reverb", "#15171a"));
  });
});
