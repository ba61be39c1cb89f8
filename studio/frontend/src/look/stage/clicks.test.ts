import { describe, expect, it } from "vitest";
import { ClickCounter } from "./clicks";

describe("ClickCounter", () => {
  it.each([
    ["a lone press", [[0, 10, 10, 0]], 1],
    [
      "two near presses, detail 0 as Chromium reports",
      [
        [0, 10, 10, 0],
        [300, 12, 9, 0],
      ],
      2,
    ],
    [
      "three in a row",
      [
        [0, 10, 10, 0],
        [200, 10, 10, 0],
        [400, 10, 10, 0],
      ],
      3,
    ],
    [
      "a second press too late",
      [
        [0, 10, 10, 0],
        [501, 10, 10, 0],
      ],
      1,
    ],
    [
      "a second press too far",
      [
        [0, 10, 10, 0],
        [100, 15, 10, 0],
      ],
      1,
    ],
    [
      "the count WebKit reports",
      [
        [0, 10, 10, 1],
        [900, 10, 10, 2],
      ],
      2,
    ],
  ])("%s", (_, presses, count) => {
    const counter = new ClickCounter();
    let last = 0;
    for (const [timeStamp, clientX, clientY, detail] of presses as number[][])
      last = counter.press({ timeStamp, clientX, clientY, detail } as never);
    expect(last).toBe(count);
  });
});
