// What a move of a control's value draws again: the face, the value cells and
// the one list row that shows it, not the whole tab and editor.
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { draws } from "../testing/draws";
import type { Control } from "../model/types";
import { chainProject, studioWith } from "../sound/inspector/testing";
import { ControlsTab } from "./ControlsTab";

vi.mock("./ControlFace", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./ControlFace")>(), {
    ControlFace: "face",
  }),
);
// Every list row and the editor's type bar draw their widget icons.
vi.mock("./icons", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./icons")>(), {
    WidgetIcon: "icon",
  }),
);
vi.mock("./ControlRow", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./ControlRow")>(), {
    ControlRow: "row",
  }),
);
vi.mock("./RangeScale", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./RangeScale")>(), {
    RangeScale: "range",
  }),
);
// The texts of values and setting values, counted as "format" and "setting text".
vi.mock("./model", async (original) => {
  const model = await original<typeof import("./model")>();
  const { draws } = await import("../testing/draws");
  return {
    ...model,
    valueText: (...args: Parameters<typeof model.valueText>) => {
      draws.set("format", (draws.get("format") ?? 0) + 1);
      return model.valueText(...args);
    },
  };
});
vi.mock("../sound/catalogue", async (original) => {
  const catalogue = await original<typeof import("../sound/catalogue")>();
  const { draws } = await import("../testing/draws");
  return {
    ...catalogue,
    formatSetting: (...args: Parameters<typeof catalogue.formatSetting>) => {
      draws.set("setting text", (draws.get("setting text") ?? 0) + 1);
      return catalogue.formatSetting(...args);
    },
  };
});
vi.mock("./destinations/Destinations", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("./destinations/Destinations")>(),
    { Destinations: "destinations" },
  ),
);
vi.mock("./destinations/DestinationScale", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("./destinations/DestinationScale")>(),
    { DestinationScale: "scale" },
  ),
);
vi.mock("./destinations/SettingPicker", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("./destinations/SettingPicker")>(),
    { SettingPicker: "picker" },
  ),
);

const CONTROLS = 24;

function project() {
  const parameters: Control[] = Array.from({ length: CONTROLS }, (_, i) => ({
    id: `c${i + 1}`,
    name: `Control ${i + 1}`,
    min: 0,
    max: 100,
    default: 50,
    unit: "%",
    decimals: 0,
    targets: [
      { node: "f", param: "freq", from: 20, to: 20000, scale: "log" },
      { node: "g", param: "gain", from: -60, to: 0 },
    ].map((t) => (i === 0 ? t : { ...t, param: i % 2 ? "q" : "gain" })),
  }));
  parameters.push({
    id: "mode",
    name: "Mode",
    labels: ["a", "b", "c"],
    widget: "segmented",
    targets: [{ node: "d", param: "feedback", values: [0, 0.5, 0.9] }],
  });
  return chainProject(
    [
      ["f", "filter", { freq: 440 }],
      ["g", "gain"],
      ["d", "delay"],
    ],
    { parameters },
  );
}

async function tab(selected: string) {
  const studio = await studioWith(project());
  studio.store.getState().selectControl(selected);
  const view = await studio.mount(<ControlsTab />);
  draws.clear();
  const move = async (id: string, value: number) => {
    await act(async () => studio.store.getState().setParamValue(id, value));
  };
  const row = (name: string) =>
    [...view.container.querySelectorAll(".control-row")].find(
      (r) => r.querySelector(".control-row-name")?.textContent === name,
    ) as HTMLElement;
  return { ...studio, view, move, row };
}

beforeEach(() => draws.clear());
afterEach(cleanup);

describe("a control's value moving", () => {
  it("writes the knob, its row's value and the value cells, and draws nothing again", async () => {
    const { move, row, view } = await tab("c1");
    // Off the start value first: leaving it draws the reset row once.
    await move("c1", 90);
    draws.clear();
    // The texts that follow the value keep their nodes: only the text is laid out again.
    const texts = () =>
      [row("Control 1"), ...view.container.querySelectorAll(".value-now")].map(
        (cell) => cell.querySelector(".control-row-value")?.firstChild ?? cell.firstChild,
      );
    const before = texts();
    await move("c1", 100);
    texts().forEach((node, i) => expect(node).toBe(before[i]));
    // One text for the face, one for the row; one setting text per value cell: the
    // face, the row, the range, the reset row and the spans are not drawn again.
    expect(Object.fromEntries(draws)).toEqual({
      format: 2,
      "setting text": 2,
    });
    const dial = view.container.querySelector(".control-face-big svg");
    expect(dial?.getAttribute("aria-valuenow")).toBe("100");
    expect(dial?.getAttribute("aria-valuetext")).toBe("100 %");
    expect(view.container.querySelector(".control-face-big .k-value")?.textContent).toBe("100 %");
    // The pointer at the end of the travel: 135 degrees, 54.5 px from the centre of 132.
    const pointer = view.container.querySelector(".control-face-big .k-pointer");
    expect(Number(pointer?.getAttribute("x2"))).toBeCloseTo(66 + 54.5 * Math.SQRT1_2, 6);
    expect(Number(pointer?.getAttribute("y2"))).toBeCloseTo(66 + 54.5 * Math.SQRT1_2, 6);
    expect(row("Control 1").querySelector(".control-row-value")?.textContent).toBe("100 %");
    expect(
      [...view.container.querySelectorAll(".value-now")].map((cell) => cell.textContent),
    ).toEqual(["20.0 kHz", "0.00 dB"]);
    expect(view.container.querySelector(".range-fill")?.getAttribute("style")).toContain("100%");
    expect((screen.getByText("Start from here") as HTMLButtonElement).disabled).toBe(false);
    await move("c1", 50);
    expect((screen.getByText("Start from here") as HTMLButtonElement).disabled).toBe(true);
  });

  it("leaves the page as a drawing from scratch at each value would", async () => {
    const studio = await studioWith(project());
    studio.store.getState().selectControl("c1");
    const followed = await studio.mount(<ControlsTab />);
    // The arc goes at the low end and comes back, the texts change their width.
    for (const value of [37, 0, 0.2, 64.5, 100, 3]) {
      await act(async () => studio.store.getState().setParamValue("c1", value));
      const fresh = await studio.mount(<ControlsTab />);
      expect(followed.container.innerHTML).toBe(fresh.container.innerHTML);
      fresh.unmount();
    }
    expect(followed.container.querySelector(".control-face-big .k-arc")).not.toBeNull();
  });

  it("draws only the row of another control that moves", async () => {
    const { move, row } = await tab("c1");
    await move("c7", 10);
    expect(Object.fromEntries(draws)).toEqual({ format: 1 });
    expect(row("Control 7").querySelector(".control-row-value")?.textContent).toBe("10 %");
  });

  it("marks a stepped control's option in the head and cells only when the option changes", async () => {
    const { move, view } = await tab("mode");
    await move("mode", 2);
    expect(draws.get("face")).toBe(1);
    expect(draws.get("destinations")).toBeUndefined();
    expect(draws.get("picker")).toBe(1);
    const current = [...view.container.querySelectorAll(".current")].map((e) => e.textContent);
    expect(current).toContain("c");
    expect(view.container.querySelectorAll(".option-cell.current")).toHaveLength(1);
    draws.clear();
    // The same option again: the value is the same, so nothing is drawn.
    await move("mode", 2);
    expect(draws.size).toBe(0);
  });

  it("still draws the editor again for an edit of the control", async () => {
    const { view } = await tab("c1");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Slow start" }));
    });
    expect(draws.get("destinations")).toBe(1);
    expect(view.container.querySelector(".curve.on")?.textContent).toBe("Slow start");
  });
});
