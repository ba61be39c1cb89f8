import { describe, expect, it } from "vitest";
import { drawnRows, WHOLE_LIST } from "./rowWindow";

describe("the rows a layer list draws", () => {
  const view = { first: 10, last: 20, pitch: 28 };
  it.each([
    ["a short list whole, whatever is in view", WHOLE_LIST, [], [{ from: 0, to: WHOLE_LIST }]],
    [
      "a long one in view, with gaps",
      WHOLE_LIST + 1,
      [],
      [
        { gap: 0, rows: 10 },
        { from: 10, to: 20 },
        { gap: 20, rows: WHOLE_LIST - 19 },
      ],
    ],
    [
      "the rows kept out of view too, in order",
      300,
      [250, -1, 3, 15],
      [
        { gap: 0, rows: 3 },
        { from: 3, to: 4 },
        { gap: 4, rows: 6 },
        { from: 10, to: 20 },
        { gap: 20, rows: 230 },
        { from: 250, to: 251 },
        { gap: 251, rows: 49 },
      ],
    ],
  ])("draws %s", (_, total, keep, expected) => {
    // Runs of drawn rows as {from, to}, to compare briefly.
    const runs: ({ from: number; to: number } | { gap: number; rows: number })[] = [];
    for (const item of drawnRows(view, total, keep)) {
      const last = runs.at(-1);
      if ("gap" in item) runs.push(item);
      else if (last && "to" in last && last.to === item.row) last.to += 1;
      else runs.push({ from: item.row, to: item.row + 1 });
    }
    expect(runs).toEqual(expected);
  });
});
