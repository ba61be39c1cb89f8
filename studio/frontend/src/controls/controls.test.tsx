import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Control, Project } from "../model/types";
import { chainProject, studioWith } from "../sound/inspector/testing";
import { ControlFace, nextOption, numberDragValue } from "./ControlFace";
import { ControlsTab } from "./ControlsTab";

const controlsProject = (parameters: Control[], extra: Project = {}) =>
  chainProject(
    [
      ["f", "filter", { freq: 440 }],
      ["d", "delay"],
    ],
    { parameters, ...extra },
  );

async function tab(project: Project) {
  const studio = await studioWith(project);
  const view = await studio.mount(<ControlsTab />);
  const controls = () => studio.store.getState().project?.parameters as Control[];
  return { ...studio, view, controls };
}

afterEach(cleanup);

const click = async (element: Element) => {
  await act(async () => {
    fireEvent.click(element);
  });
};

describe("Controls tab", () => {
  it("adds a control, gives it its first destination and adopts the setting", async () => {
    const { controls, store } = await tab(controlsProject([]));
    screen.getByText("Add a control to get started.");
    await click(screen.getByText(/Add control/));
    expect(store.getState().selectedControl).toBe("control");
    await click(screen.getByText("Choose what this control moves"));
    await click(within(screen.getByRole("menu")).getByText("Frequency"));
    expect(controls()[0]).toMatchObject({
      name: "Frequency",
      min: 10,
      max: 22000,
      unit: "Hz",
      default: 440,
      taper: "log",
      targets: [{ node: "f", param: "freq", from: 10, to: 22000 }],
    });
    // A second destination leaves the name and range alone.
    await click(screen.getByText(/Also move/));
    await click(within(screen.getByRole("menu")).getAllByRole("menuitem")[1] as Element);
    expect(controls()[0]).toMatchObject({ name: "Frequency", min: 10, max: 22000 });
    expect(controls()[0]?.targets).toHaveLength(2);
  });

  it("shows remove buttons from three options on and moves the start down", async () => {
    const { controls } = await tab(
      controlsProject([{ id: "m", name: "Mode", labels: ["a", "b"], default: 1, targets: [] }]),
    );
    expect(screen.queryByTitle("Remove")).toBeNull();
    await click(screen.getByText(/Add option/));
    expect(controls()[0]?.labels).toEqual(["a", "b", "Option 3"]);
    await click(screen.getByLabelText("Option 3").previousElementSibling as Element);
    expect(controls()[0]?.default).toBe(2);
    await click(screen.getAllByTitle("Remove")[2] as Element);
    expect(controls()[0]).toMatchObject({ labels: ["a", "b"], default: 1 });
  });

  it.each([
    [{ min: 0, max: 1 }, true],
    [{ min: 0, max: 1, taper: "log" }, false],
    [{ min: 20, max: 2000 }, false],
  ])("offers Musical (log) on %j: disabled %s", async (range, disabled) => {
    await tab(controlsProject([{ id: "c", name: "C", targets: [], ...range }]));
    const button = screen.getByRole("button", { name: "Musical (log)" }) as HTMLButtonElement;
    expect(button.disabled).toBe(disabled);
  });

  it("converts between kinds in two undo steps", async () => {
    const { controls, store } = await tab(
      controlsProject([{ id: "c", name: "C", min: 0, max: 1 }]),
    );
    const before = store.getState().past.length;
    await click(screen.getByRole("button", { name: "Option buttons" }));
    expect(controls()[0]).toMatchObject({ labels: ["Off", "On"], widget: "segmented", default: 0 });
    expect(store.getState().past.length).toBe(before + 2);
    await click(screen.getByRole("button", { name: "Slider" }));
    expect(controls()[0]).toMatchObject({ min: 0, max: 100, unit: "%", widget: "slider" });
  });

  it("reorders by dragging, and a drop on its own slot changes nothing", async () => {
    const list = ["a", "b", "c"].map((id) => ({ id, name: id.toUpperCase(), targets: [] }));
    const { controls, store, view } = await tab(controlsProject(list));
    const rows = () => view.container.querySelectorAll(".control-row");
    const data = new Map<string, string>();
    const dataTransfer = {
      setData: (k: string, v: string) => data.set(k, v),
      getData: (k: string) => data.get(k) ?? "",
    };
    const drag = async (from: number, over: number) => {
      await act(async () => {
        fireEvent.dragStart(rows()[from] as Element, { dataTransfer });
      });
      await act(async () => {
        // Without layout every pointer sits in a row's lower half: slot over + 1.
        fireEvent.dragOver(rows()[over] as Element, { dataTransfer, clientY: 1 });
      });
      await act(async () => {
        fireEvent.drop(view.container.querySelector("[role=listbox]") as Element, { dataTransfer });
      });
    };
    const past = store.getState().past.length;
    await drag(0, 0);
    expect(controls().map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(store.getState().past.length).toBe(past);
    await drag(0, 2);
    expect(controls().map((c) => c.id)).toEqual(["b", "c", "a"]);
    expect(store.getState().past.length).toBe(past + 1);
  });

  it("adds the control's cell to the interface and switches to Look", async () => {
    const project = controlsProject([{ id: "c", name: "C", targets: [] }], {
      gui: { size: [504, 324], layers: [{ type: "panel", x: 0, y: 0, w: 10, h: 10 }] },
    });
    const { shell, store } = await tab(project);
    shell.script.set("gui_control_cell", () => [{ type: "knob", param: "c", x: 0, y: 0 }]);
    await click(screen.getByText("Add to the interface"));
    const layers = store.getState().project?.gui.layers;
    expect(layers[1]).toMatchObject({ type: "group", x: 200, y: 100, w: 104, h: 124 });
    expect(store.getState().tab).toBe("look");
    expect(store.getState().selectedLayer).toBe("$.gui.layers[1]");
  });

  it("stores the visibility rule and binds the control's layers", async () => {
    const project = controlsProject(
      [
        { id: "c", name: "C", targets: [] },
        { id: "m", name: "Mode", labels: ["Soft", "Hard"] },
      ],
      { gui: { size: [400, 300], layers: [{ type: "knob", param: "c", x: 0, y: 0 }] } },
    );
    const { controls, store } = await tab(project);
    await act(async () => {
      fireEvent.change(screen.getByRole("combobox", { name: "Shown" }), {
        target: { value: "m=1" },
      });
    });
    expect(controls()[0]?.visibleWhen).toEqual({ param: "m", equals: 1 });
    expect(store.getState().project?.gui.layers[0].bind).toEqual({
      visible: { param: "m", equals: 1 },
    });
  });

  it("deletes a control with the rules, modulations and preset values that name it", async () => {
    const project = controlsProject(
      [
        { id: "m", name: "Mode", labels: ["Soft", "Hard"] },
        { id: "c", name: "C", visibleWhen: { param: "m", equals: 1 } },
      ],
      { presets: [{ name: "P", values: { m: 1, c: 0.5 } }] },
    );
    const { controls, store } = await tab(project);
    await click(screen.getByTitle("Delete control"));
    expect(controls()).toEqual([{ id: "c", name: "C" }]);
    expect(store.getState().project?.presets[0].values).toEqual({ c: 0.5 });
    expect(store.getState().selectedControl).toBe("c");
  });

  it("previews the big face and stores the start from there", async () => {
    const { controls, sent, store } = await tab(
      controlsProject([{ id: "m", name: "Mode", labels: ["a", "b", "c"], widget: "segmented" }]),
    );
    const past = store.getState().past.length;
    await click(within(screen.getByRole("group", { name: "Mode" })).getByText("c"));
    expect(sent("set_param")).toEqual([{ id: "m", value: 2 }]);
    expect(store.getState().past.length).toBe(past);
    await click(screen.getByText("Start from here"));
    expect(controls()[0]?.default).toBe(2);
  });
});

describe("destination rows", () => {
  it("keeps a row whose block is gone, with its raw ids and nothing to draw", async () => {
    const { view } = await tab(
      controlsProject([
        { id: "c", name: "C", min: 0, max: 1, targets: [{ node: "gone", param: "level" }] },
      ]),
    );
    const row = view.container.querySelector(".destination-row") as HTMLElement;
    expect(row.textContent).toContain("gone");
    expect(row.textContent).toContain("level");
    expect(row.querySelector(".destination-scale")).toBeNull();
    expect(row.querySelector(".value-now")?.textContent).toBe("");
  });

  it.each([
    ["feedback", true],
    ["time", false],
  ])("offers the log curve in the row menu of %s: disabled %s", async (param, disabled) => {
    await tab(
      controlsProject([
        { id: "c", name: "C", min: 0, max: 1, targets: [{ node: "d", param, from: 1, to: 2 }] },
      ]),
    );
    await click(screen.getByTitle("More"));
    const log = screen.getByRole("menuitemradio", { name: "Musical (log)" }) as HTMLButtonElement;
    expect(log.disabled).toBe(disabled);
    await click(screen.getByRole("menuitemradio", { name: "Slow start" }));
    expect(screen.getByText(/With this curve the setting gets a different value/)).toBeTruthy();
  });
});

describe("control faces", () => {
  it("moves a number box by a two-hundredth of the range per pixel, a fifth with Shift", () => {
    expect(numberDragValue(50, 10, 0, 100, false)).toBe(55);
    expect(numberDragValue(50, 10, 0, 100, true)).toBe(51);
    expect(numberDragValue(50, 500, 0, 100, false)).toBe(100);
  });

  it("wraps a selector after its last option", () => {
    expect(nextOption(1, 0, 2)).toBe(2);
    expect(nextOption(2, 0, 2)).toBe(0);
  });

  it("holds a momentary button high while pressed and runs a slider over the taper", async () => {
    const { mount } = await studioWith(chainProject([]));
    const seen: number[] = [];
    const momentary: Control = {
      id: "k",
      name: "Kick",
      labels: ["Off", "On"],
      widget: "momentary",
    };
    await mount(<ControlFace control={momentary} value={0} onChange={(v) => seen.push(v)} />);
    const button = screen.getByText("Kick");
    fireEvent.pointerDown(button);
    fireEvent.pointerUp(button);
    fireEvent.pointerDown(button);
    fireEvent.pointerCancel(button);
    expect(seen).toEqual([1, 0, 1, 0]);
    seen.length = 0;
    const slider: Control = {
      id: "s",
      name: "S",
      min: 20,
      max: 20000,
      taper: "log",
      widget: "slider",
    };
    await mount(<ControlFace control={slider} value={632.46} onChange={(v) => seen.push(v)} />);
    const input = screen.getByRole("slider", { name: "S" }) as HTMLInputElement;
    expect(Number(input.value)).toBeCloseTo(0.5, 2);
    fireEvent.change(input, { target: { value: "1" } });
    expect(seen[0]).toBeCloseTo(20000, 3);
  });
});
