import { describe, expect, it } from "vitest";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import { synthFixture } from "../synth/fixture";
import {
  ensureZones,
  importSampleZones,
  noteName,
  placeZones,
  spreadZones,
  zonesOf,
  type Zone,
} from "./zones";

const zone = (name: string, root: number, lo = 0, hi = 127): Zone => ({
  file: `${name}.wav`,
  name,
  root,
  lo,
  hi,
});
const keys = (zones: Zone[]) => zones.map((z) => [z.name, z.root, z.lo, z.hi, z.loVel, z.hiVel]);

describe("noteName", () => {
  it.each([
    [0, "C-1"],
    [60, "C4"],
    [61, "C#4"],
    [127, "G9"],
  ])("%d is %s", (n, name) => expect(noteName(n)).toBe(name));
});

describe("placing zones", () => {
  it("spreads roots 60 and 72 over the keyboard", () => {
    const zones: Zone[] = [];
    placeZones(zones, [zone("C4", 60), zone("C5", 72)]);
    expect(keys(zones)).toEqual([
      ["C4", 60, 0, 66, 1, 127],
      ["C5", 72, 67, 127, 1, 127],
    ]);
  });

  it("puts files without notes on single keys from 36, above those in use", () => {
    const zones: Zone[] = [];
    placeZones(zones, [zone("kick", -1), zone("snare", -1)]);
    expect(zones.map((z) => [z.root, z.lo, z.hi])).toEqual([
      [36, 36, 36],
      [37, 37, 37],
    ]);
    placeZones(zones, [zone("hat", -1)]);
    expect(zones[2]).toMatchObject({ root: 38, lo: 38, hi: 38 });
  });

  it("puts a file without a note beside one at 60, splitting the velocities by name", () => {
    const zones: Zone[] = [];
    placeZones(zones, [zone("soft", -1), zone("hard", 60)]);
    expect(keys(zones)).toEqual([
      ["soft", 60, 0, 127, 64, 127],
      ["hard", 60, 0, 127, 1, 63],
    ]);
  });

  it("splits three zones at one root into thirds of the velocity", () => {
    const zones = [zone("a", 60), zone("b", 60), zone("c", 60)];
    spreadZones(zones);
    expect(zones.map((z) => [z.loVel, z.hiVel])).toEqual([
      [1, 42],
      [43, 84],
      [85, 127],
    ]);
  });

  it("makes the zone list where the node has none", () => {
    const node: { data?: { samples: unknown[] } } = {};
    ensureZones(node, 2).push(zone("x", 60));
    expect(node.data?.samples).toEqual([null, [zone("x", 60)]]);
  });
});

describe("importSampleZones", () => {
  it("imports the files that work and answers the failure's text", async () => {
    const h = await studioWith(chainProject([["s1", "synth", {}]]), [...MODULES, synthFixture()]);
    h.shell.script.set("import_sample", (args) => {
      const source = String(args.source);
      if (source.includes("broken")) throw "not an audio file";
      const name = source.split("/").pop()?.replace(".wav", "") ?? "";
      return { file: `assets/samples/${name}.wav`, name, root: name.endsWith("C5") ? 72 : 60 };
    });
    const error = await importSampleZones(h, "s1", 1, [
      "/m/Piano_C4.wav",
      "/m/broken.wav",
      "/m/Piano_C5.wav",
    ]);
    expect(error).toBe("not an audio file");
    const zones = zonesOf(h.store.getState().project, "s1", 1);
    expect(zones.map((z) => [z.file, z.lo, z.hi])).toEqual([
      ["assets/samples/Piano_C4.wav", 0, 66],
      ["assets/samples/Piano_C5.wav", 67, 127],
    ]);
    expect(h.sent("import_sample").map((args) => args.dir)).toEqual([
      "/p/test",
      "/p/test",
      "/p/test",
    ]);
  });
});
