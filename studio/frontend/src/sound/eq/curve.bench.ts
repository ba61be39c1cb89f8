// The cost of drawing the EQ curve: 121 points over 8 bands of up to 4
// sections each (`npx vitest bench --run src/sound/eq`).
import { bench, describe } from "vitest";
import { curvePath, type Band } from "./response";

const steep: Band[] = Array.from({ length: 8 }, (_, i) => ({
  type: i % 2 === 0 ? "lowpass" : "highpass",
  freq: 100 * (i + 1),
  q: 0.9,
  gain: 0,
  slope: 2,
}));
const bells: Band[] = Array.from({ length: 8 }, (_, i) => ({
  type: "peak",
  freq: 60 * 2 ** i,
  q: 1.2,
  gain: 6 - i,
  slope: 0,
}));

describe("EQ curve", () => {
  bench("8 bands of 4 sections (48 dB/oct)", () => {
    curvePath(steep);
  });
  bench("8 bells", () => {
    curvePath(bells);
  });
});
