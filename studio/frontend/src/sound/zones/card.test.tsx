import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { draws } from "../../testing/draws";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import { synthFixture } from "../synth/fixture";
import { dropTarget } from "./drop";
import { keyMapRows, velocityEntry, withRange } from "./keymap";
import { SampleZones } from "./SampleZones";
import { zonesOf, type Zone } from "./zones";

// Every note named: the note menus' keys, the zones' ranges and the key map's marks.
vi.mock("./zones", async (original) =>
  (await import("../../testing/draws")).counting(await original<typeof import("./zones")>(), {
    noteName: "note",
  }),
);

afterEach(cleanup);

const modules = [...MODULES, synthFixture()];
const zone = (name: string, root: number, lo: number, hi: number): Zone => ({
  file: `${name}.wav`,
  name,
  root,
  lo,
  hi,
});

describe("zone editing rules", () => {
  it("puts overlapping zones on separate key-map rows", () => {
    expect(keyMapRows([zone("a", 30, 0, 63), zone("b", 60, 40, 80)])).toEqual([0, 1]);
    expect(
      keyMapRows([zone("a", 30, 0, 63), zone("b", 70, 64, 80), zone("c", 50, 50, 70)]),
    ).toEqual([0, 0, 1]);
  });

  it.each([
    ["lo", 80, { lo: 80, hi: 80 }],
    ["lo", 62, { lo: 62, hi: 72 }],
    ["hi", 50, { lo: 50, hi: 50 }],
  ] as const)("Plays from %s %d on 60..72 -> %o", (end, key, range) => {
    expect(withRange(zone("a", 60, 60, 72), end, key)).toEqual(range);
  });

  it.each([
    ["", "loVel", 1],
    ["x", "hiVel", 127],
    ["0", "loVel", 1],
    ["300", "hiVel", 127],
    ["64", "loVel", 64],
  ] as const)("velocity entry %j at %s reads %d", (text, end, value) => {
    expect(velocityEntry(text, end)).toBe(value);
  });
});

describe("the recordings card", () => {
  const sampler = (extra: Record<string, unknown> = {}) =>
    chainProject([
      ["s1", "synth", { "layout.oscillators": "2" }],
      ["s2", "synth", { "osc2.type": "sample", "layout.oscillators": "2", ...extra }],
    ]);

  it("adds the files the dialog answers and selects the first new zone; shows a failure", async () => {
    const h = await studioWith(sampler(), modules);
    h.shell.script.set("import_sample", (args) => {
      const name = String(args.source).split("/").pop()?.replace(".wav", "") ?? "";
      if (name === "bad") throw "unreadable file";
      return { file: `assets/samples/${name}.wav`, name, root: name === "Piano_C4" ? 60 : 72 };
    });
    await h.mount(<SampleZones node="s2" k={2} />);
    expect(screen.getByText(/drop audio files on the window/)).toBeTruthy();
    h.shell.dialogAnswers.push(["/m/Piano_C4.wav", "/m/bad.wav", "/m/Piano_C5.wav"]);
    await act(async () => fireEvent.click(screen.getByText("+ Add samples")));
    const zones = zonesOf(h.store.getState().project, "s2", 2);
    expect(zones.map((z) => [z.lo, z.hi])).toEqual([
      [0, 66],
      [67, 127],
    ]);
    expect(h.node("s2").data.samples[0]).toBeNull();
    expect(screen.getByText("unreadable file")).toBeTruthy();
    expect(document.querySelectorAll(".sz-bar")).toHaveLength(2);
    expect(document.querySelector(".sz-row.on")?.textContent).toContain("Piano_C4");
    // Choosing the low end above the high end moves the high end too.
    await act(async () =>
      fireEvent.change(screen.getByLabelText("Lowest key"), { target: { value: "80" } }),
    );
    expect(zonesOf(h.store.getState().project, "s2", 2)[0]).toMatchObject({ lo: 80, hi: 80 });
  });

  async function card(list: Zone[]) {
    const project = chainProject([["s1", "synth", { "osc1.type": "sample" }]]);
    project.graph.nodes[1].data = { samples: [list] };
    const h = await studioWith(project, modules);
    await h.mount(<SampleZones node="s1" k={1} />);
    return h;
  }
  const listed = () => [...document.querySelectorAll(".sz-row")].map((row) => row.textContent);
  const selectedRow = () => document.querySelector(".sz-row.on")?.textContent;

  it("spreads the zones over the keyboard in one edit, offered only with more than one", async () => {
    const h = await card([
      zone("c", 72, 0, 127),
      zone("a", 60, 10, 20),
      zone("b", 72, 30, 40),
      zone("kick", 36, 36, 36),
    ]);
    const steps = h.store.getState().past.length;
    await act(async () => fireEvent.click(screen.getByText("Spread over the keyboard")));
    const spread = zonesOf(h.store.getState().project, "s1", 1);
    expect(spread.map((z) => [z.name, z.lo, z.hi, z.loVel, z.hiVel])).toEqual([
      ["c", 67, 127, 64, 127],
      ["a", 0, 66, 1, 127],
      ["b", 67, 127, 1, 63],
      ["kick", 36, 36, undefined, undefined],
    ]);
    expect(h.store.getState().past.length).toBe(steps + 1);
    cleanup();
    await card([zone("a", 60, 10, 20)]);
    expect(screen.queryByText("Spread over the keyboard")).toBeNull();
  });

  it("removes the selected zone in one edit and selects the previous one, or the first", async () => {
    const h = await card([zone("a", 48, 0, 50), zone("b", 60, 51, 70), zone("c", 72, 71, 127)]);
    const steps = () => h.store.getState().past.length;
    const before = steps();
    await act(async () => fireEvent.click(screen.getByText("c")));
    expect(selectedRow()).toContain("c");
    await act(async () => fireEvent.click(screen.getByText("Remove")));
    expect(listed().map((text) => text?.[0])).toEqual(["a", "b"]);
    expect(selectedRow()).toContain("b");
    await act(async () => fireEvent.click(screen.getByText("a")));
    await act(async () => fireEvent.click(screen.getByText("Remove")));
    expect(zonesOf(h.store.getState().project, "s1", 1).map((z) => z.name)).toEqual(["b"]);
    expect(selectedRow()).toContain("b");
    expect((screen.getByLabelText("Recorded at") as HTMLSelectElement).value).toBe("60");
    expect(steps()).toBe(before + 2);
    await act(async () => fireEvent.click(screen.getByText("Remove")));
    expect(zonesOf(h.store.getState().project, "s1", 1)).toEqual([]);
    expect(screen.queryByText("Remove")).toBeNull();
    expect(screen.getByText(/drop audio files on the window/)).toBeTruthy();
  });

  it("names again the notes a zone's edit shows, not the 128 keys of each note menu", async () => {
    const h = await card([zone("a", 48, 0, 50), zone("b", 60, 51, 127)]);
    draws.clear();
    await act(async () =>
      fireEvent.change(screen.getByLabelText("Recorded at"), { target: { value: "50" } }),
    );
    expect(zonesOf(h.store.getState().project, "s1", 1)[0]?.root).toBe(50);
    expect((screen.getByLabelText("Recorded at") as HTMLSelectElement).value).toBe("50");
    expect(screen.getByLabelText("Highest key").querySelectorAll("option")).toHaveLength(128);
    // The key map's 11 marks, each zone's bar and row, and no menu.
    expect(draws.get("note")).toBeLessThan(40);
  });

  it("sends dropped files to the synth open in the editor, else the selected, else the first sampler", async () => {
    const h = await studioWith(sampler(), modules);
    expect(dropTarget(h.store)).toEqual({ node: "s2", k: 2 });
    h.store.getState().edit((project) => {
      project.graph.nodes[1].params["osc1.type"] = "sample";
    });
    expect(dropTarget(h.store)).toEqual({ node: "s1", k: 1 });
    h.store.getState().selectNode("s2");
    expect(dropTarget(h.store)?.node).toBe("s2");
    h.store.getState().openSynthEditor("s1");
    expect(dropTarget(h.store)?.node).toBe("s1");
    const none = await studioWith(chainProject([["s1", "synth", {}]]), modules);
    expect(dropTarget(none.store)).toBeNull();
  });
});
