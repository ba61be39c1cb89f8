import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SynthEditorOverlay } from "../canvas/panes";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import { writeSynthSetting } from "./controls";
import { synthFixture } from "./fixture";
import { envelopePoints } from "./graphs";
import { findSetting } from "./layout";
import { placeWavetable } from "./wavetables";

const descriptor = synthFixture();
descriptor.params.push(
  { name: "osc1.table", default: 0, choices: ["basic", "user1", "user2", "user3", "user4"] },
  { name: "lfo1.rate", default: 1, min: 0.01, max: 20 },
);
const modules = [...MODULES, descriptor];

afterEach(cleanup);

const synthProject = (params: Record<string, unknown> = {}) =>
  chainProject([["s1", "synth", params]]);

async function editor(params: Record<string, unknown> = {}) {
  const h = await studioWith(synthProject(params), modules);
  h.store.getState().openSynthEditor("s1");
  await h.mount(<SynthEditorOverlay node="s1" />);
  return h;
}

/** A press and release without a move: the chip's listeners attach between the two. */
async function click(element: Element) {
  await act(async () => fireEvent.pointerDown(element));
  await act(async () => fireEvent.pointerUp(window));
}

const tabNames = () => screen.getAllByRole("tab").map((tab) => tab.textContent);
const chips = () => [...document.querySelectorAll(".se-chip")].map((chip) => chip.textContent);

describe("EnvelopeGraph", () => {
  it("draws no attack, decay or release as two points at 0 and a flat sustain line", () => {
    const points = envelopePoints({ attack: 0, decay: 0, sustain: 0.5, release: 0 });
    expect(points.map(([x]) => x)).toEqual([0, 0, 0, 180, 180]);
    expect(points[2]?.[1]).toBe(points[3]?.[1]);
    expect(points[3]?.[1]).toBe(22);
  });
});

describe("the synth editor", () => {
  it("offers no LFO chips or tab without LFOs, and falls back to Oscillators", async () => {
    const h = await editor();
    expect(chips()).toContain("LFO 1");
    await act(async () => fireEvent.click(screen.getByRole("tab", { name: "LFOs" })));
    expect(screen.getByRole("tab", { name: "LFOs" }).getAttribute("aria-selected")).toBe("true");
    await act(async () =>
      h.store.getState().edit((project) => {
        project.graph.nodes[1].params["layout.lfos"] = "0";
      }),
    );
    expect(tabNames()).not.toContain("LFOs");
    expect(chips()).not.toContain("LFO 1");
    expect(screen.getByRole("tab", { name: "Oscillators" }).getAttribute("aria-selected")).toBe(
      "true",
    );
  });

  it("offers no Filters tab without filters", async () => {
    await editor({ "layout.filters": "0" });
    expect(tabNames()).toEqual(["Oscillators", "Envelopes", "LFOs", "Matrix", "Voice"]);
  });

  it("fills a slot from an armed chip and a knob press, then disarms; Escape closes", async () => {
    const h = await editor({ "layout.oscillators": "1" });
    const chip = () => screen.getByText("LFO 1", { selector: ".se-chip" });
    await click(chip());
    expect(chip().className).toContain("armed");
    expect(document.querySelector(".synth-editor")?.className).toContain("targeting");
    const knob = document.querySelector('[data-mod-dest="osc1.level"]') as HTMLElement;
    await act(async () => fireEvent.pointerDown(knob.firstElementChild as Element));
    expect(h.node("s1").params).toMatchObject({
      "mod1.source": "lfo1",
      "mod1.dest": "osc1.level",
      "mod1.amount": 0.5,
      "layout.matrix": "on",
    });
    expect(chip().className).not.toContain("armed");
    // The same pair again: refused with the reason shown.
    await click(chip());
    await act(async () => fireEvent.pointerDown(knob.firstElementChild as Element));
    expect(screen.getByText(/All 16 modulation slots/)).toBeTruthy();
    expect(h.node("s1").params["mod2.source"]).toBeUndefined();
    // Escape disarms first, then closes.
    await click(chip());
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(h.store.getState().synthEditor).toBe("s1");
    // Not while the builder's dialog is open over it.
    await act(async () => h.store.getState().openSynthBuilder({ node: "s1" }));
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(h.store.getState().synthEditor).toBe("s1");
    await act(async () => h.store.getState().openSynthBuilder(null));
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(h.store.getState().synthEditor).toBeNull();
  });

  it("changes the FM routes with a pattern button in one edit", async () => {
    const h = await editor({ "layout.oscillators": "3" });
    // Without connections the card is folded.
    expect(screen.queryByRole("radio", { name: /Stack/ })).toBeNull();
    await act(async () => fireEvent.click(screen.getByText("Show the connections")));
    const stack = screen.getByRole("radio", { name: /Stack/ });
    expect(screen.getByRole("radio", { name: /None/ }).getAttribute("aria-checked")).toBe("true");
    const before = h.store.getState().past.length;
    await act(async () => fireEvent.click(stack));
    expect(h.node("s1").params).toMatchObject({ "fm.2to1": 0.3, "fm.3to2": 0.3 });
    expect(h.store.getState().past.length).toBe(before + 1);
    expect(stack.getAttribute("aria-checked")).toBe("true");
  });

  it("stores a setting the engine refused in a plain edit", async () => {
    vi.useFakeTimers();
    try {
      const h = await editor();
      h.shell.script.set("set_node_param", () => {
        throw "audio unavailable";
      });
      const level = findSetting(descriptor, "osc2.level");
      if (!level) throw new Error("fixture lacks osc2.level");
      await writeSynthSetting({ api: h.api, store: h.store }, "s1", level, 0.123456);
      expect(h.node("s1").params["osc2.level"]).toBe(0.1235);
      await vi.runAllTimersAsync();
      expect(h.sent("update_project").length).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("wavetable import", () => {
  it("replaces the fourth file with a fifth and selects the fourth user table", () => {
    const node = { params: {}, data: { wavetables: ["a.wav", "b.wav", "c.wav", "d.wav"] } };
    placeWavetable(node, 2, "e.wav");
    expect(node.data.wavetables).toEqual(["a.wav", "b.wav", "c.wav", "e.wav"]);
    expect(node.params).toEqual({ "osc2.table": "user4" });
    const empty: { params: Record<string, unknown>; data?: { wavetables: string[] } } = {
      params: {},
    };
    placeWavetable(empty, 1, "x.wav");
    expect([empty.data?.wavetables, empty.params["osc1.table"]]).toEqual([["x.wav"], "user1"]);
  });

  it("shows a failing import's text in the card", async () => {
    const h = await editor({ "osc1.type": "wavetable", "layout.oscillators": "1" });
    h.shell.dialogAnswers.push("/m/table.wav");
    h.shell.script.set("import_sample", () => {
      throw "not a WAV file";
    });
    await act(async () => fireEvent.click(screen.getByText("Import…")));
    expect(screen.getByText("not a WAV file")).toBeTruthy();
    h.shell.dialogAnswers.push("/m/good.wav");
    h.shell.script.set("import_sample", () => ({ file: "assets/samples/good.wav", name: "good" }));
    await act(async () => fireEvent.click(screen.getByText("Import…")));
    expect(screen.queryByText("not a WAV file")).toBeNull();
    expect(h.node("s1").data.wavetables).toEqual(["assets/samples/good.wav"]);
    expect(h.node("s1").params["osc1.table"]).toBe("user1");
  });
});

describe("the matrix tab", () => {
  const slot = (k: number, source: string, dest: string, amount = 0.25, via = "none") => ({
    [`mod${k}.source`]: source,
    [`mod${k}.dest`]: dest,
    [`mod${k}.amount`]: amount,
    [`mod${k}.via`]: via,
  });

  async function matrix(params: Record<string, unknown>) {
    const h = await editor(params);
    await act(async () => fireEvent.click(screen.getByRole("tab", { name: "Matrix" })));
    return h;
  }

  const row = (k: number) => document.querySelector(`.se-slot[data-slot="${k}"]`) as HTMLElement;
  const rows = () =>
    [...document.querySelectorAll(".se-slot")].map((r) => Number(r.getAttribute("data-slot")));
  const select = (k: number, label: string) =>
    row(k).querySelector(`select[aria-label="${label}"]`) as HTMLSelectElement;
  const options = (element: HTMLSelectElement) =>
    [...element.options].map((option) => option.textContent);

  it("writes a row's source, destination, amount and scale through the engine", async () => {
    const h = await matrix(slot(1, "lfo1", "tune"));
    expect(rows()).toEqual([1]);
    expect(options(select(1, "Destination"))).toEqual([
      "Choose…",
      "Tune",
      "Filter 1 Cutoff",
      "Osc 1 Position",
      "Osc 1 Level",
      "Osc 2 Level",
    ]);
    expect(options(select(1, "Scaled by"))[0]).toBe("None");
    expect(options(select(1, "Source")).slice(0, 3)).toEqual(["Off", "LFO 1", "Envelope 2"]);
    expect(select(1, "Source").style.borderLeft).toContain("3px solid");
    expect(row(1).textContent).toContain("25%");

    const cases: [() => void, string, number, unknown][] = [
      [
        () => fireEvent.change(select(1, "Source"), { target: { value: "env2" } }),
        "mod1.source",
        5,
        "env2",
      ],
      [
        () => fireEvent.change(select(1, "Destination"), { target: { value: "osc2.level" } }),
        "mod1.dest",
        5,
        "osc2.level",
      ],
      [
        () => fireEvent.change(select(1, "Scaled by"), { target: { value: "modwheel" } }),
        "mod1.via",
        9,
        "modwheel",
      ],
      [
        () => fireEvent.change(screen.getByLabelText("Amount"), { target: { value: "-0.4" } }),
        "mod1.amount",
        -0.4,
        -0.4,
      ],
      [() => fireEvent.doubleClick(screen.getByLabelText("Amount")), "mod1.amount", 0.5, 0.5],
    ];
    for (const [act_, param, value, stored] of cases) {
      h.shell.calls.length = 0;
      await act(async () => act_());
      expect(h.sent("set_node_param")).toEqual([{ node: "s1", param, value }]);
      expect(h.node("s1").params[param]).toBe(stored);
    }
    expect(row(1).textContent).toContain("50%");
    expect(options(select(1, "Source")).slice(0, 3)).toEqual(["Off", "LFO 1", "Envelope 2"]);
  });

  it("adds a slot with the first available source and removes one with ✕, each reloading", async () => {
    vi.useFakeTimers();
    try {
      const h = await matrix({ ...slot(1, "lfo1", "tune"), ...slot(3, "velocity", "osc1.level") });
      const steps = () => h.store.getState().past.length;
      const before = steps();
      await act(async () => fireEvent.click(screen.getByText("+ Add a modulation")));
      expect(rows()).toEqual([1, 2, 3]);
      expect(h.node("s1").params["mod2.source"]).toBe("lfo1");
      expect(select(2, "Destination").value).toBe("off");
      expect(select(2, "Destination").selectedOptions[0]?.textContent).toBe("Choose…");
      await act(async () => fireEvent.click(row(1).querySelector('[title="Remove"]') as Element));
      expect(rows()).toEqual([2, 3]);
      expect(Object.keys(h.node("s1").params).filter((name) => name.startsWith("mod1."))).toEqual(
        [],
      );
      expect(h.node("s1").params["mod3.dest"]).toBe("osc1.level");
      expect(steps()).toBe(before + 2);
      await act(async () => vi.runAllTimersAsync());
      expect(h.sent("update_project").length).toBe(1);
      expect(h.sent("set_node_param")).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("gives a new slot the volume envelope when no LFO or other envelope exists", async () => {
    const h = await matrix({ "layout.lfos": "0", "layout.envelopes": "1" });
    expect(rows()).toEqual([]);
    await act(async () => fireEvent.click(screen.getByText("+ Add a modulation")));
    expect(h.node("s1").params["mod1.source"]).toBe("env1");
  });

  it("shows a slot's source whose LFO was switched off since", async () => {
    await matrix({ ...slot(1, "lfo2", "tune", 0.25, "lfo3"), "layout.lfos": "1" });
    expect(select(1, "Source").value).toBe("lfo2");
    expect(select(1, "Source").selectedOptions[0]?.textContent).toBe("LFO 2");
    expect(select(1, "Scaled by").selectedOptions[0]?.textContent).toBe("LFO 3");
    expect(options(select(1, "Source"))).not.toContain("LFO 3");
  });

  it("offers no new slot while all 16 are in use", async () => {
    const full = Object.assign(
      {},
      ...Array.from({ length: 16 }, (_, i) => slot(i + 1, "velocity", "off")),
    );
    await matrix(full);
    expect(rows()).toHaveLength(16);
    const add = screen.getByText("+ Add a modulation") as HTMLButtonElement;
    expect(add.disabled).toBe(true);
  });

  it("turns the matrix on from its off screen", async () => {
    const h = await matrix({ "layout.matrix": "off" });
    expect(screen.getByText("The modulation matrix is off")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Turn it on")));
    expect(h.node("s1").params["layout.matrix"]).toBe("on");
    expect(screen.getByText("+ Add a modulation")).toBeTruthy();
  });
});
