import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../../model/types";
import { BlockInspector } from "../inspector/BlockInspector";
import { chainProject, studioWith } from "../inspector/testing";

// Whole screens on a busy machine can take seconds to draw.
vi.setConfig({ testTimeout: 30000 });

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** The drawing's box on screen: 600 by 300 px at (0, 0), twice the drawing's units. */
function placeDrawing(svg: Element) {
  svg.getBoundingClientRect = () =>
    ({ left: 0, top: 0, width: 600, height: 300, right: 600, bottom: 300, x: 0, y: 0 }) as DOMRect;
}

async function eq(params: Record<string, unknown>, extra: Project = {}) {
  const h = await studioWith(chainProject([["eq", "filter", params]], extra));
  h.store.getState().selectNode("eq");
  const view = await h.mount(<BlockInspector />);
  const svg = view.container.querySelector("svg.eq-curve") as SVGSVGElement;
  placeDrawing(svg);
  return { ...h, view, svg };
}

describe("the EQ curve", () => {
  it("draws a dot per band, the grid, and a flat line for a flat bell", async () => {
    const { view } = await eq({});
    expect(view.container.querySelectorAll(".eq-dot").length).toBe(1);
    expect(view.container.querySelectorAll(".eq-grid").length).toBe(6);
    expect(view.container.querySelectorAll(".eq-grid.zero").length).toBe(1);
    const d = view.container.querySelector(".eq-line")?.getAttribute("d") ?? "";
    expect(d.match(/ 75\.0/g)?.length).toBe(121);
  });

  it("adds a band where the curve is double-clicked, selected, with one edit that reloads", async () => {
    const h = await eq({ bands: 1 });
    // x 300 px = 150 units: the middle of 20 Hz..20 kHz (632 Hz); y 75 px = +12 dB.
    await act(async () => fireEvent.doubleClick(h.svg, { clientX: 300, clientY: 75 }));
    expect(h.node("eq").params).toMatchObject({
      bands: 2,
      "b2.freq": 632,
      "b2.gain": 12,
      "b2.type": "peak",
    });
    expect(h.view.container.querySelector(".eq-dot.on text")?.textContent).toBe("2");
    await act(async () => vi.advanceTimersByTime(300));
    expect(h.sent("update_project").length).toBe(1);
  });

  it("cannot take a ninth band: the button is disabled and a double-click does nothing", async () => {
    const h = await eq({ bands: 8 });
    expect((screen.getByTitle("Add a band") as HTMLButtonElement).disabled).toBe(true);
    const steps = h.store.getState().past.length;
    await act(async () => fireEvent.doubleClick(h.svg, { clientX: 300, clientY: 75 }));
    expect(h.node("eq").params).toEqual({ bands: 8 });
    expect(h.store.getState().past.length).toBe(steps);
  });

  it("moves only the frequency of a notch dragged up and down", async () => {
    const h = await eq({ type: "notch", freq: 1000 });
    const dot = h.view.container.querySelector(".eq-dot") as Element;
    fireEvent.pointerDown(dot, { button: 0, clientX: 0, clientY: 150 });
    await act(async () => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 300, clientY: 20 }));
    });
    await act(async () => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 300, clientY: 280 }));
    });
    window.dispatchEvent(new MouseEvent("pointerup"));
    const params = h.sent("set_node_param").map((a) => a.param);
    expect(params).toEqual(["freq", "freq"]);
    expect(h.node("eq").params).toEqual({ type: "notch", freq: 632 });
  });

  it("moves the gain of a bell and the resonance of a low-pass", async () => {
    const h = await eq({ bands: 2, "b2.type": "lowpass" });
    const dots = h.view.container.querySelectorAll(".eq-dot");
    fireEvent.pointerDown(dots[0] as Element, { button: 0 });
    await act(async () => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 600, clientY: 75 }));
    });
    window.dispatchEvent(new MouseEvent("pointerup"));
    fireEvent.pointerDown(dots[1] as Element, { button: 0 });
    await act(async () => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 0, clientY: 0 }));
    });
    window.dispatchEvent(new MouseEvent("pointerup"));
    expect(h.node("eq").params).toMatchObject({
      freq: 20000,
      gain: 12,
      "b2.freq": 20,
      "b2.q": 11.31,
    });
  });

  it("removes the selected band with its settings, controls and modulations moving down", async () => {
    const h = await eq(
      { bands: 3, "b2.gain": 3, "b3.gain": -4, "b3.freq": 9000 },
      { parameters: [{ id: "air", targets: [{ node: "eq", param: "b3.gain" }] }] },
    );
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "2" })));
    await act(async () => fireEvent.click(screen.getByText("Remove band 2")));
    expect(h.node("eq").params).toEqual({ bands: 2, "b2.gain": -4, "b2.freq": 9000 });
    expect(h.store.getState().project?.parameters[0].targets).toEqual([
      { node: "eq", param: "b2.gain" },
    ]);
    expect(h.view.container.querySelector(".eq-dot.on text")?.textContent).toBe("1");
    // Band 2's gain is bound now: its knob cannot be turned.
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "2" })));
    expect(h.view.container.querySelectorAll(".knob.disabled").length).toBe(1);
  });
});
