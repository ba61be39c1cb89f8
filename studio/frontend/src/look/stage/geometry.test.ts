import { describe, expect, it } from "vitest";
import type { LayerBox } from "../guiInfo";
import {
  canvasSize,
  hitTest,
  measurements,
  mouseModifiers,
  moveTo,
  pickPath,
  resizeStart,
  resizeTo,
  showsHandles,
  zoomFactor,
  type Handle,
} from "./geometry";

const rect = (
  path: string,
  x: number,
  y: number,
  w: number,
  h: number,
  visible = true,
): LayerBox => ({
  path,
  quad: [x, y, x + w, y, x + w, y + h, x, y + h],
  visible,
});

describe("zoom and canvas size", () => {
  it.each([
    ["fit in a wide area", "fit", [800, 500], [600, 400], 1.25, [750, 500], 1],
    ["fit never above 2", "fit", [4000, 4000], [100, 100], 2, [200, 200], 1],
    ["fit never below 0.1", "fit", [10, 10], [2000, 2000], 0.1, [200, 200], 1],
    ["a chosen factor", 0.5, [800, 500], [600, 400], 0.5, [300, 200], 2],
  ] as const)("%s", (_, zoom, area, size, M, shown, dpr) => {
    const factor = zoomFactor(zoom, [...area], [...size]);
    expect(factor).toBeCloseTo(M);
    const c = canvasSize([...size], factor, dpr);
    expect([c.width, c.height]).toEqual(shown);
    expect([c.pixelsX, c.pixelsY]).toEqual([shown[0] * dpr, shown[1] * dpr]);
  });

  it("caps a 2x screen at about six million pixels", () => {
    const c = canvasSize([2000, 1500], 1, 2);
    expect(c.density).toBeCloseTo(Math.SQRT2);
    expect([c.pixelsX, c.pixelsY]).toEqual([2828, 2121]);
  });

  it("sends the modifier bits", () => {
    const keys = { shiftKey: true, altKey: true, metaKey: false, ctrlKey: true };
    expect(mouseModifiers(keys)).toBe(7);
    expect(mouseModifiers({ ...keys, shiftKey: false, ctrlKey: false })).toBe(2);
  });
});

describe("hit test and pick", () => {
  const gui = {
    layers: [
      { type: "rect" },
      { type: "group", children: [{ type: "rect" }, { type: "rect" }] },
      { type: "rect", locked: true },
      { type: "rect", visible: false },
    ],
  };
  const boxes = [
    rect("$.gui.layers[0]", 0, 0, 400, 400),
    rect("$.gui.layers[1]", 100, 100, 200, 200),
    rect("$.gui.layers[1].children[0]", 100, 100, 50, 50),
    rect("$.gui.layers[1].children[1]", 200, 200, 50, 50),
    rect("$.gui.layers[2]", 0, 0, 400, 400),
    rect("$.gui.layers[3]", 0, 0, 400, 400, false),
  ];

  it("takes the topmost visible layer that is not locked", () => {
    expect(hitTest(boxes, gui, 120, 120)?.path).toBe("$.gui.layers[1].children[0]");
    expect(hitTest(boxes, gui, 10, 10)?.path).toBe("$.gui.layers[0]");
    expect(hitTest(boxes, gui, 400, 400)?.path).toBe("$.gui.layers[0]");
    expect(hitTest(boxes, gui, 401, 10)).toBeUndefined();
  });

  it("selects the group first, the layer by double click, and stays at that depth", () => {
    const hit = hitTest(boxes, gui, 120, 120) as LayerBox;
    expect(pickPath(boxes, hit, 1, null)).toBe("$.gui.layers[1]");
    expect(pickPath(boxes, hit, 2, "$.gui.layers[1]")).toBe("$.gui.layers[1].children[0]");
    const other = hitTest(boxes, gui, 210, 210) as LayerBox;
    expect(pickPath(boxes, other, 1, "$.gui.layers[1].children[0]")).toBe(
      "$.gui.layers[1].children[1]",
    );
    expect(pickPath(boxes, other, 1, "$.gui.layers[0]")).toBe("$.gui.layers[1]");
  });
});

describe("move", () => {
  const boxes = [rect("$.gui.layers[0]", 0, 0, 50, 50), rect("$.gui.layers[1]", 200, 100, 60, 40)];
  const start = {
    path: "$.gui.layers[0]",
    x0: 0,
    y0: 0,
    bounds: { x: 0, y: 0, w: 50, h: 50 },
    scale: [1, 1] as [number, number],
  };
  const options = { shift: false, alt: false, M: 1, size: [600, 400] as [number, number], boxes };

  it.each([
    ["snaps the left edge to another box's left edge", [195, 20], {}, [200, 20], 200],
    ["snaps within 6 screen pixels", [194, 20], {}, [200, 20], 200],
    ["not beyond", [193.5, 20], {}, [194, 20], null],
    ["snaps the centre to the window's middle", [272, 20], {}, [275, 20], 300],
    ["none with Alt", [195, 20], { alt: true }, [195, 20], null],
    ["one axis with Shift", [100, 30], { shift: true, alt: true }, [100, 0], null],
    ["6 screen pixels are 3 units at 200 %", [196, 20], { M: 2 }, [196, 20], null],
  ] as const)("%s", (_, travel, extra, position, guide) => {
    const result = moveTo(start, [...travel], { ...options, ...extra });
    expect([result?.x, result?.y]).toEqual(position);
    expect(result?.guides.x).toBe(guide);
  });

  it("gives a tie to the pair found first", () => {
    // The left edge is 3 from 200, the right edge 3 from 244: the left edge comes first.
    const tie = [...boxes, rect("$.gui.layers[2]", 234, 300, 10, 10)];
    const result = moveTo(start, [197, 20], { ...options, boxes: tie });
    expect([result?.x, result?.guides.x]).toEqual([200, 200]);
  });

  it("waits for 3 screen pixels and moves half as far inside a group scaled by 2", () => {
    expect(moveTo(start, [1, 1], options)).toBeNull();
    const inGroup = { ...start, x0: 10, y0: 10, scale: [2, 2] as [number, number] };
    const result = moveTo(inGroup, [100, 40], { ...options, alt: true });
    expect([result?.x, result?.y]).toEqual([60, 30]);
  });
});

describe("resize", () => {
  const gui = {
    layers: [
      { type: "rect", x: 10, y: 10, w: 100, h: 50 },
      { type: "image", x: 0, y: 0, w: 100, h: 50, fit: "contain", aspect: 1.5 },
      {
        type: "group",
        x: 100,
        y: 100,
        w: 200,
        h: 100,
        children: [{ type: "rect", x: 20, y: 10 }],
      },
      { type: "rect", rotation: 10 },
      { type: "rect", locked: true },
    ],
  };
  const bounds = { x: 0, y: 0, w: 100, h: 50 };
  const start = (index: number, handle: Handle) =>
    resizeStart(gui, `$.gui.layers[${index}]`, handle, bounds, [1, 1])!;

  it.each([
    ["se corner, free", 0, "se", [20, 10], {}, { x: 10, y: 10, w: 120, h: 60 }],
    ["nw corner, free", 0, "nw", [20, 10], {}, { x: 30, y: 20, w: 80, h: 40 }],
    ["e edge", 0, "e", [-50, 0], {}, { x: 10, y: 10, w: 50, h: 50 }],
    ["n edge grows upwards", 0, "n", [0, -10], {}, { x: 10, y: 0, w: 100, h: 60 }],
    ["image corner keeps its ratio by the larger change", 1, "se", [50, 5], {}, { w: 150, h: 75 }],
    ["image edge keeps its ratio", 1, "s", [0, 50], {}, { x: -50, w: 200, h: 100 }],
    [
      "image with Shift stretches and keeps the new aspect",
      1,
      "e",
      [100, 0],
      { shift: true },
      { w: 200, h: 50, aspect: 3 },
    ],
    ["never below 2", 0, "w", [500, 0], {}, { x: 108, w: 2 }],
  ] as const)("%s", (_, index, handle, travel, mods, expected) => {
    const result = resizeTo(start(index, handle), [...travel], {
      shift: false,
      alt: false,
      ...mods,
    });
    expect(result).toMatchObject(expected);
  });

  it("scales a group's content, or with Alt moves only its frame", () => {
    const scaled = resizeTo(start(2, "w"), [-100, 0], { shift: true, alt: false });
    expect(scaled).toMatchObject({
      x: 0,
      w: 300,
      h: 100,
      content: [200, 100],
      children: [{ x: 20, y: 10 }],
    });
    const frame = resizeTo(start(2, "w"), [-100, 0], { shift: false, alt: true });
    expect(frame).toMatchObject({
      x: 0,
      w: 300,
      h: 100,
      content: null,
      children: [{ x: 120, y: 10 }],
    });
  });

  it("shows handles only on a layer that is neither rotated, scaled nor locked", () => {
    expect(showsHandles(gui, "$.gui.layers[0]")).toBe(true);
    expect(showsHandles(gui, "$.gui.layers[3]")).toBe(false);
    expect(showsHandles(gui, "$.gui.layers[4]")).toBe(false);
    expect(showsHandles(gui, null)).toBe(false);
  });
});

describe("measurements", () => {
  const selected = rect("$.gui.layers[1].children[0]", 100, 100, 50, 50);
  const group = rect("$.gui.layers[1]", 50, 50, 300, 300);
  const gaps = (others: LayerBox[]) =>
    measurements(selected, [group, selected, ...others], [600, 400]).map((m) => [
      m.length,
      m.toFrame,
    ]);
  // Left, right, top and bottom: to the enclosing group's outline unless a box is nearer.
  const toGroup = [
    [50, true],
    [200, true],
    [50, true],
    [200, true],
  ];
  it.each([
    ["to the enclosing group without others", [], toGroup],
    ["past hidden boxes", [rect("$.gui.layers[0]", 20, 90, 30, 80, false)], toGroup],
    ["past a box holding it", [rect("$.gui.layers[0]", 0, 0, 600, 400)], toGroup],
    [
      "past its own children",
      [rect("$.gui.layers[1].children[0].children[0]", 60, 100, 5, 5)],
      toGroup,
    ],
    [
      "to the nearest box on each side",
      [
        rect("$.gui.layers[0]", 20, 90, 30, 80),
        rect("$.gui.layers[2]", 70, 140, 20, 30),
        rect("$.gui.layers[3]", 160, 100, 10, 10),
        rect("$.gui.layers[4]", 120, 60, 10, 20),
        rect("$.gui.layers[5]", 100, 170, 50, 5),
      ],
      [
        [10, false],
        [10, false],
        [20, false],
        [20, false],
      ],
    ],
    [
      "past boxes overlapping it by half a unit across, counting half a unit along",
      [rect("$.gui.layers[0]", 60, 149.5, 20, 30), rect("$.gui.layers[2]", 149.6, 120, 10, 10)],
      [
        [50, true],
        [-0.4, false],
        [50, true],
        [200, true],
      ],
    ],
  ])("%s", (_, others, expected) => {
    expect(gaps(others)).toEqual(expected.filter(([length]) => (length as number) > 0));
  });

  it("measures to the nearest box on each side, else to the window edge", () => {
    const selected = rect("$.gui.layers[1]", 100, 100, 50, 50);
    const boxes = [
      rect("$.gui.layers[0]", 20, 90, 30, 80),
      selected,
      rect("$.gui.layers[2]", 400, 0, 10, 10),
    ];
    const gaps = measurements(selected, boxes, [600, 400]).map((m) => [m.length, m.toFrame]);
    expect(gaps).toEqual([
      [50, false],
      [450, true],
      [100, true],
      [250, true],
    ]);
  });

  it("tells its own children from layers whose place begins with the same digits", () => {
    const top = rect("$.gui.layers[1]", 100, 100, 50, 50);
    const boxes = [
      top,
      rect("$.gui.layers[1].children[0]", 160, 110, 10, 10),
      rect("$.gui.layers[11]", 200, 110, 10, 10),
    ];
    expect(measurements(top, boxes, [600, 400]).map((m) => [m.length, m.toFrame])).toEqual([
      [100, true],
      [50, false],
      [100, true],
      [250, true],
    ]);
  });

  it("measures to the window's edges at the top level", () => {
    const top = rect("$.gui.layers[0]", 100, 100, 50, 50);
    const found = measurements(top, [top, rect("$.gui.layers[1]", 400, 0, 10, 10)], [600, 400]);
    expect(found.map((m) => [m.from, m.to, m.length, m.toFrame])).toEqual([
      [[0, 125], [100, 125], 100, true],
      [[150, 125], [600, 125], 450, true],
      [[125, 0], [125, 100], 100, true],
      [[125, 150], [125, 400], 250, true],
    ]);
  });
});
