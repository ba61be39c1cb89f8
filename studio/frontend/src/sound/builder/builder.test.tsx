import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { nodesOf } from "../../model/types";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import { synthFixture } from "../synth/fixture";
import { SynthBuilderOverlay } from "../canvas/panes";
import { finishSynthBuilder, soundLayout, soundSettings } from "./builder";
import { SynthFlow } from "./SynthFlow";
import { synthLayout } from "../synth/layout";

const modules = [...MODULES, synthFixture()];

afterEach(cleanup);

describe("starting sounds", () => {
  it.each([
    ["organ", { oscillators: 3, filters: 0, envelopes: 2, lfos: 1, matrix: true }, "analog"],
    ["sampler", { oscillators: 1, filters: 0, envelopes: 1, lfos: 0, matrix: true }, "sample"],
    [
      "nothing like it",
      { oscillators: 2, filters: 1, envelopes: 2, lfos: 1, matrix: true },
      "analog",
    ],
  ])("%s lays out the synth", (id, counts, kind) => {
    const layout = soundLayout(id);
    expect(layout).toMatchObject({ ...counts, routing: "serial" });
    expect(layout.kinds.slice(0, layout.oscillators)).toEqual(Array(layout.oscillators).fill(kind));
    expect(layout.kinds).toHaveLength(6);
  });

  it("gives a sound with a third envelope's settings three envelopes unless it says otherwise", () => {
    const sound = { id: "x", name: "X", kinds: ["fm" as const], settings: { "env3.attack": 1 } };
    expect(soundLayout("x", [sound]).envelopes).toBe(3);
    const told = { ...sound, settings: { ...sound.settings, "layout.envelopes": "2" } };
    expect(soundLayout("x", [told]).envelopes).toBe(2);
  });

  it("keeps the sound's settings under a changed oscillator count", () => {
    const layout = { ...soundLayout("organ"), oscillators: 5 };
    const settings = soundSettings("organ", layout);
    expect(settings).toMatchObject({
      "osc3.semi": 7,
      "mod1.dest": "tune",
      "layout.oscillators": "5",
      "layout.filters": "0",
      "osc5.type": "analog",
    });
  });
});

describe("SynthFlow", () => {
  it("names the path and what moves it", () => {
    const view = render(
      <SynthFlow layout={{ ...soundLayout("organ"), filters: 2, routing: "parallel" }} />,
    );
    expect(view.container.textContent).toBe(
      "Analog + Analog + Analog→2 filters in parallel→Volume envelope→OutputMoving it: 1 envelope, 1 LFO, Modulation matrix",
    );
    view.rerender(<SynthFlow layout={{ ...soundLayout("sampler"), matrix: false }} />);
    expect(view.container.textContent).toBe("Sample→Volume envelope→Output");
  });
});

describe("finishing the builder", () => {
  const project = () =>
    chainProject([
      ["s1", "synth", { "osc1.wave": "saw", "filter1.cutoff": 800, "layout.lfos": "3" }],
    ]);

  it("adds a new synth with the sound's settings and opens its editor", async () => {
    const { store } = await studioWith(chainProject([]), modules);
    store.getState().openSynthBuilder({ node: null });
    finishSynthBuilder(store, null, { preset: "organ", layout: soundLayout("organ") }, modules);
    const state = store.getState();
    const synth = nodesOf(state.project ?? {}).find((node) => node?.type === "synth");
    expect(synth.params).toEqual(soundSettings("organ", soundLayout("organ")));
    expect(state.project?.graph.connections).toContain(`${synth.id} -> out`);
    expect([state.synthBuilder, state.selectedNode, state.synthEditor]).toEqual([
      null,
      synth.id,
      synth.id,
    ]);
  });

  it("replaces every earlier setting with a chosen sound", async () => {
    const { store, node } = await studioWith(project(), modules);
    finishSynthBuilder(store, "s1", { preset: "pluck", layout: soundLayout("pluck") }, modules);
    expect(node("s1").params).toEqual(soundSettings("pluck", soundLayout("pluck")));
  });

  it("writes only the layout over the block's sound when keeping it", async () => {
    const { store, node, mount } = await studioWith(project(), modules);
    store.getState().openSynthBuilder({ node: "s1" });
    await mount(<SynthBuilderOverlay node="s1" />);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Assemble the synth");
    await act(async () => fireEvent.click(screen.getByText("Apply")));
    const layout = synthLayout(node("s1"), synthFixture());
    expect(layout.lfos).toBe(3);
    expect(node("s1").params).toMatchObject({ "osc1.wave": "saw", "filter1.cutoff": 800 });
    expect(
      Object.keys(node("s1").params).filter(
        (k) => !k.startsWith("layout.") && !k.endsWith(".type"),
      ),
    ).toEqual(["osc1.wave", "filter1.cutoff", "routing"]);
    expect(store.getState().synthEditor).toBe("s1");
  });

  it("adds nothing when cancelled, and counts the sound's layout in the dialog", async () => {
    const { store, mount } = await studioWith(chainProject([]), modules);
    store.getState().openSynthBuilder({ node: null });
    await mount(<SynthBuilderOverlay node={null} />);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Build a synth");
    await act(async () => fireEvent.click(screen.getByText("Organ")));
    const filters = screen.getByRole("radiogroup", { name: "Filters" });
    expect(filters.querySelector("[aria-checked=true]")?.textContent).toBe("0");
    await act(async () => fireEvent.click(screen.getByText("Cancel")));
    expect(store.getState().synthBuilder).toBeNull();
    expect(nodesOf(store.getState().project ?? {}).some((n) => n?.type === "synth")).toBe(false);
  });
});
