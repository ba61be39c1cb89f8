import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { draws } from "../../testing/draws";
import { SynthEditorOverlay } from "../canvas/panes";
import { BlockInspector } from "../inspector/BlockInspector";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import type { KnobProps } from "../inspector/Knob";
import { writeSynthSetting } from "./controls";
import { synthFixture } from "./fixture";
import { findSetting } from "./layout";

// Every drawing of a knob, with the value it showed.
const drawings = vi.hoisted((): { value: number }[] => []);
vi.mock("../inspector/Knob", async (load) => {
  const actual = await load<typeof import("../inspector/Knob")>();
  return {
    ...actual,
    Knob: (props: KnobProps) => {
      drawings.push({ value: props.value });
      return actual.Knob(props);
    },
  };
});
// The header's icon, the chips' labels, the choices' texts and the oscillators tab.
vi.mock("../catalogue", async (original) =>
  (await import("../../testing/draws")).counting(await original<typeof import("../catalogue")>(), {
    BlockIcon: "header",
  }),
);
vi.mock("./labels", async (original) =>
  (await import("../../testing/draws")).counting(await original<typeof import("./labels")>(), {
    synthChoiceLabel: "chip label",
    synthChoiceText: "choice text",
  }),
);
vi.mock("./oscillators", async (original) =>
  (await import("../../testing/draws")).counting(await original<typeof import("./oscillators")>(), {
    OscillatorsTab: "oscillators tab",
  }),
);

vi.mock("./SynthSummary", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("./SynthSummary")>(),
    {
      SynthSummary: "summary",
    },
  ),
);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const descriptor = synthFixture();

async function editor(params: Record<string, unknown>) {
  const h = await studioWith(chainProject([["s1", "synth", params]]), [...MODULES, descriptor]);
  h.store.getState().openSynthEditor("s1");
  await h.mount(<SynthEditorOverlay node="s1" />);
  return h;
}

const cardTitles = () =>
  [...document.querySelectorAll(".se-body > .se-card")].map(
    (card) => card.getAttribute("aria-label") ?? "(not drawn yet)",
  );

describe("the synth editor's drawing", () => {
  it("draws again only the knob of the setting an edit changed", async () => {
    const h = await editor({ "layout.oscillators": "3", "fm.2to1": 0.3 });
    expect(drawings.length).toBeGreaterThan(5);
    drawings.length = 0;
    draws.clear();
    const level = findSetting(descriptor, "osc2.level");
    if (!level) throw new Error("fixture lacks osc2.level");
    await act(() => writeSynthSetting({ api: h.api, store: h.store }, "s1", level, 0.25));
    expect(h.node("s1").params["osc2.level"]).toBe(0.25);
    expect(drawings).toEqual([{ value: 0.25 }]);
    // Neither the header with its tabs, nor the chips, nor the tab around the knob.
    expect(Object.fromEntries(draws)).toEqual({});
  });

  it("draws the inspector's summary under the editor again only when the layout changes", async () => {
    const h = await editor({ "layout.oscillators": "3" });
    h.store.getState().selectNode("s1");
    await h.mount(<BlockInspector />);
    const summary = () => document.querySelector(".synth-summary .hint")?.textContent;
    expect(summary()).toMatch(/^Analog \+ Analog \+ Analog, /);
    draws.clear();
    const level = findSetting(descriptor, "osc2.level");
    if (!level) throw new Error("fixture lacks osc2.level");
    await act(() => writeSynthSetting({ api: h.api, store: h.store }, "s1", level, 0.25));
    expect(draws.get("summary")).toBeUndefined();
    await act(async () =>
      h.store.getState().edit((project) => {
        project.graph.nodes[1].params["osc3.type"] = "fm";
      }),
    );
    expect(draws.get("summary")).toBe(1);
    expect(summary()).toMatch(/^Analog \+ Analog \+ FM, /);
  });

  it("draws the chips again when one is armed, not the tab's cards", async () => {
    await editor({ "layout.oscillators": "3" });
    draws.clear();
    drawings.length = 0;
    const chip = screen.getByText("LFO 1", { selector: ".se-chip" });
    await act(async () => fireEvent.pointerDown(chip));
    await act(async () => fireEvent.pointerUp(window));
    expect(chip.className).toContain("armed");
    expect(draws.get("oscillators tab")).toBeUndefined();
    expect(draws.get("header")).toBeUndefined();
    expect(drawings).toEqual([]);
  });

  it("moves a dragged chip's label with the pointer without drawing anything again", async () => {
    await editor({ "layout.oscillators": "3" });
    const chip = screen.getByText("LFO 1", { selector: ".se-chip" });
    await act(async () => fireEvent.pointerDown(chip, { clientX: 10, clientY: 10 }));
    await act(async () => fireEvent.pointerMove(window, { clientX: 20, clientY: 30 }));
    const ghost = document.querySelector(".se-ghost") as HTMLElement;
    expect(ghost.style.transform).toBe("translate(30px, 40px)");
    draws.clear();
    drawings.length = 0;
    for (let x = 40; x <= 200; x += 40)
      await act(async () => fireEvent.pointerMove(window, { clientX: x, clientY: 50 }));
    expect(ghost.style.transform).toBe("translate(210px, 60px)");
    expect(Object.fromEntries(draws)).toEqual({});
    expect(drawings).toEqual([]);
  });

  it("draws no destination menu's entries again when a slot's amount moves", async () => {
    const h = await editor({
      "mod1.source": "lfo1",
      "mod1.dest": "tune",
      "mod2.source": "env2",
      "mod2.dest": "osc1.level",
      "mod3.source": "velocity",
      "mod3.dest": "filter1.cutoff",
    });
    await act(async () => fireEvent.click(screen.getByRole("tab", { name: "Matrix" })));
    draws.clear();
    const amount = screen.getAllByLabelText("Amount")[1] as HTMLInputElement;
    await act(async () => fireEvent.change(amount, { target: { value: "-0.25" } }));
    expect(h.node("s1").params["mod2.amount"]).toBe(-0.25);
    expect(amount.parentElement?.textContent).toBe("-25%");
    expect(screen.getAllByLabelText("Destination")[2]?.querySelectorAll("option")).toHaveLength(6);
    expect(draws.get("choice text")).toBeUndefined();
  });

  it("opens with the cards the body shows, and draws the rest after the first frame", async () => {
    // A body 600 px high over a grid of four cards a row, each row 700 px high.
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (
      this: Element,
    ) {
      const index = this.parentElement ? [...this.parentElement.children].indexOf(this) : 0;
      const top = this.classList.contains("se-body")
        ? 100
        : this.classList.contains("se-card")
          ? 110 + 700 * Math.floor(index / 4)
          : 0;
      const height = this.classList.contains("se-body") ? 600 : 680;
      return DOMRect.fromRect({ x: 0, y: top, width: 300, height });
    });
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      frames.push(callback);
      return frames.length;
    });
    await editor({ "layout.oscillators": "6", "osc4.type": "sample" });
    expect(cardTitles()).toEqual([
      "Osc 1",
      "Osc 2",
      "Osc 3",
      "Osc 4",
      ...Array<string>(5).fill("(not drawn yet)"),
    ]);
    await act(async () => {
      frames.forEach((frame) => frame(performance.now()));
      await new Promise((done) => setTimeout(done, 10));
    });
    expect(cardTitles()).toEqual([
      "Osc 1",
      "Osc 2",
      "Osc 3",
      "Osc 4",
      "Osc 5",
      "Osc 6",
      "Sub and noise",
      "Osc 4 recordings",
      "Oscillators shaping each other (FM)",
    ]);
  });
});
