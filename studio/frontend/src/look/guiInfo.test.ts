import { describe, expect, it } from "vitest";
import { emptyInfo, readInfo, type GuiInfo } from "./guiInfo";

const box = (path: string, x: number, visible = true) => ({
  path,
  quad: [x, 0, x + 10, 0, x + 10, 10, x, 10],
  visible,
});
const answer = (boxes: unknown[], extra: object = {}) => ({
  error: null,
  size: [600, 400],
  boxes,
  ...extra,
});
const layers = ["$.gui.layers[0]", "$.gui.layers[1]", "$.gui.layers[2]"];

describe("reading the back end's outlines", () => {
  const before: GuiInfo = readInfo(answer(layers.map((p, i) => box(p, i * 20))), emptyInfo());

  it("answers the info it had when nothing changed", () => {
    expect(readInfo(answer(layers.map((p, i) => box(p, i * 20))), before)).toBe(before);
  });

  it.each([
    ["one outline moved", [box(layers[0]!, 0), box(layers[1]!, 25), box(layers[2]!, 40)], [1]],
    [
      "one outline hidden",
      [box(layers[0]!, 0), box(layers[1]!, 20), box(layers[2]!, 40, false)],
      [2],
    ],
    ["the order changed", [box(layers[2]!, 40), box(layers[0]!, 0), box(layers[1]!, 20)], []],
    ["one outline gone", [box(layers[0]!, 0), box(layers[2]!, 40)], []],
    [
      "one outline more",
      [...layers.map((p, i) => box(p, i * 20)), box("$.gui.layers[3]", 60)],
      [3],
    ],
  ])("keeps the other outlines when %s", (_, boxes, fresh) => {
    const after = readInfo(answer(boxes), before);
    expect(after.boxes).toEqual(boxes);
    after.boxes.forEach((b, i) => {
      const old = before.boxes.find((o) => o.path === b.path);
      if (fresh.includes(i)) expect(b).not.toBe(old);
      else expect(b).toBe(old);
    });
  });

  it("takes a new size or error, and keeps what an answer lacks", () => {
    const bigger = readInfo(answer(before.boxes, { size: [800, 400] }), before);
    expect([bigger.size, bigger.boxes]).toEqual([[800, 400], before.boxes]);
    expect(bigger.boxes).toBe(before.boxes);
    const failing = readInfo(answer(before.boxes, { error: "bad font" }), before);
    expect([failing.error, failing.size]).toEqual(["bad font", before.size]);
    const bare = readInfo({ error: null }, before);
    expect(bare).toBe(before);
    expect(readInfo("nonsense", before)).toBe(before);
    const loose = readInfo(
      answer([box(layers[0]!, 0), { path: 3 }, { path: "x", quad: [1] }]),
      before,
    );
    expect(loose.boxes).toEqual([before.boxes[0]]);
  });
});
