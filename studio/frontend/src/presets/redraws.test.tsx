// What a face turned in a preset's values draws again: that face, not the
// list, the editor's head or the other values.
import { act, cleanup, fireEvent } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Control } from "../model/types";
import { chainProject, studioWith } from "../sound/inspector/testing";
import { draws } from "../testing/draws";
import { PresetsTab } from "./PresetsTab";

vi.mock("../controls/ControlFace", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("../controls/ControlFace")>(),
    { ControlFace: "face" },
  ),
);
vi.mock("./PresetEditor", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./PresetEditor")>(), {
    PresetEditor: "editor",
  }),
);

afterEach(cleanup);

const CONTROLS: Control[] = Array.from({ length: 12 }, (_, i) => ({
  id: `c${i + 1}`,
  name: `Control ${i + 1}`,
  min: 0,
  max: 100,
  default: 50,
  targets: [],
}));

describe("a preset's value turned", () => {
  it("draws that face again and nothing else of the tab", async () => {
    const studio = await studioWith(
      chainProject([], {
        parameters: CONTROLS,
        presets: [
          { name: "One", values: { c4: 20 } },
          { name: "Two", values: {} },
        ],
      }),
    );
    studio.shell.script.set("set_param", () => null);
    const view = await studio.mount(<PresetsTab />);
    const svg = view.container.querySelectorAll(".preset-value .knob svg")[3] as SVGSVGElement;
    draws.clear();
    // Every update of the store runs every subscriber's selector: a move makes one
    // (the preset's value, the value heard and the save on its way together).
    let updates = 0;
    const stop = studio.store.subscribe(() => (updates += 1));
    await act(async () => {
      fireEvent.pointerDown(svg, { button: 0, clientY: 500, pointerId: 1 });
      fireEvent.pointerMove(svg, { clientY: 455 });
    });
    stop();
    expect(updates).toBe(1);
    expect(studio.store.getState().paramValues.c4).toBe(45);
    // A quarter of the travel up from 20.
    const values = studio.store.getState().project?.presets[0].values;
    expect(values).toEqual({ c4: 45 });
    expect(studio.sent("set_param")).toEqual([{ id: "c4", value: 45 }]);
    expect(Object.fromEntries(draws)).toEqual({ face: 1 });
    expect(view.container.querySelectorAll(".preset-value .k-value")[3]?.textContent).toBe("45.0");
    await act(async () => {
      fireEvent.pointerUp(svg);
    });
  });
});
