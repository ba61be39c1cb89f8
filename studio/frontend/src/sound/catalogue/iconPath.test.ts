// Icons drawn at another scale: lengths scaled, an arc's rotation and flags kept.
import { describe, expect, it } from "vitest";
import { scalePath } from "./iconPath";
import { CATALOGUE } from "./rows";

const numbers = (d: string) => d.match(/[+-]?(?:\d+\.?\d*|\.\d+)/g)?.map(Number) ?? [];

describe("an icon's path at another scale", () => {
  it.each([
    ["M4 12h16", 0.75, "M 3 9 h 12"],
    ["M8 14h.01M12 14h.01", 0.75, "M 6 10.5 h 0.0075 M 9 10.5 h 0.0075"],
    ["M3 16 8 7v9l5-9", 0.5, "M 1.5 8 4 3.5 v 4.5 l 2.5 -4.5"],
    ["M3 12c2.5 0 3-7 6-7s3 14 6 14", 0.6, "M 1.8 7.2 c 1.5 0 1.8 -4.2 3.6 -4.2 s 1.8 8.4 3.6 8.4"],
    ["M16 9a4 4 0 0 1 0 6", 0.75, "M 12 6.75 a 3 3 0 0 1 0 4.5"],
    ["M18.5 6.5a8 8 30 1 0 0 11", 2, "M 37 13 a 16 16 30 1 0 0 22"],
    ["M4 6h16v12H4z", 0.75, "M 3 4.5 h 12 v 9 H 3 z"],
  ])("%s at %d", (d, k, scaled) => {
    expect(scalePath(d, k)).toBe(scaled);
  });

  it("keeps every catalogue icon's numbers at scale one", () => {
    for (const row of Object.values(CATALOGUE))
      expect(numbers(scalePath(row.icon, 1))).toEqual(numbers(row.icon));
  });

  it("refuses what is not path data", () => {
    expect(() => scalePath("M4 12 #", 1)).toThrow(/not path data/);
  });
});
