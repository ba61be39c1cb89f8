// What a knob turned in the inspector draws again: that knob, not the other
// settings of the block, the inspector's panels, the palette or the canvas.
import { EditorView } from "@codemirror/view";
import { act, cleanup, fireEvent } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { draws } from "../../testing/draws";
import { SoundTab } from "../canvas/SoundTab";
import { chainProject, studioWith } from "./testing";

vi.mock("./Knob", async (original) =>
  (await import("../../testing/draws")).counting(await original<typeof import("./Knob")>(), {
    Knob: "knob",
  }),
);
vi.mock("./ControlledBy", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("./ControlledBy")>(),
    { ControlledBy: "controlled by" },
  ),
);
vi.mock("../dsp/DspEditor", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("../dsp/DspEditor")>(),
    { DspEditor: "dsp panel" },
  ),
);
vi.mock("../dsp/DspCodeEditor", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("../dsp/DspCodeEditor")>(),
    { DspCodeEditor: "code editor" },
  ),
);
vi.mock("../canvas/GraphCanvas", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("../canvas/GraphCanvas")>(),
    { GraphCanvas: "canvas" },
  ),
);
vi.mock("../canvas/palette/Palette", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("../canvas/palette/Palette")>(),
    { Palette: "palette" },
  ),
);
vi.mock("../canvas/Toolbar", async (original) =>
  (await import("../../testing/draws")).counting(
    await original<typeof import("../canvas/Toolbar")>(),
    { Toolbar: "toolbar" },
  ),
);

async function soundTab() {
  const project = chainProject(
    [
      ["comp", "compressor", { threshold: -18 }],
      ["g", "gain"],
    ],
    {
      parameters: [
        { id: "r", name: "Ratio", min: 1, max: 20, targets: [{ node: "comp", param: "ratio" }] },
      ],
    },
  );
  const studio = await studioWith(project);
  studio.store.getState().selectNode("comp");
  const view = await studio.mount(<SoundTab />);
  const knob = (label: string) =>
    [...view.container.querySelectorAll(".inspector .knob")].find(
      (k) => k.querySelector(".k-label")?.textContent === label,
    ) as HTMLElement;
  return { ...studio, view, knob };
}

afterEach(cleanup);

describe("a knob turned in the inspector", () => {
  it("draws that knob again and nothing else of the tab", async () => {
    const { knob, node, sent } = await soundTab();
    const svg = knob("Threshold").querySelector("svg") as SVGSVGElement;
    draws.clear();
    await act(async () => {
      fireEvent.pointerDown(svg, { button: 0, clientY: 500, pointerId: 1 });
      fireEvent.pointerMove(svg, { clientY: 455 });
    });
    expect(sent("set_node_param")).toHaveLength(1);
    // A quarter of the travel on -60..0 from -18.
    expect(node("comp").params.threshold).toBe(-3);
    expect(Object.fromEntries(draws)).toEqual({ knob: 1 });
    expect(knob("Threshold").querySelector(".k-value")?.textContent).toBe("-3.00 dB");
    await act(async () => {
      fireEvent.pointerUp(svg);
    });
  });

  it("still draws the canvas when a block's title changes", async () => {
    const { view } = await soundTab();
    draws.clear();
    await act(async () => {
      fireEvent.change(view.container.querySelector(".inspector .title-input") as Element, {
        target: { value: "Glue" },
      });
    });
    expect(draws.get("canvas")).toBe(1);
    expect(draws.get("knob")).toBeUndefined();
    expect(
      view.container.querySelector('.react-flow__node[data-id="comp"]')?.textContent,
    ).toContain("Glue");
  });

  it("draws the bound knob again when its control goes", async () => {
    const { knob, store } = await soundTab();
    expect(knob("Ratio").closest(".knob")?.classList.contains("disabled")).toBe(true);
    draws.clear();
    await act(async () => {
      store.getState().edit((p) => void (p.parameters = []));
    });
    expect(draws.get("knob")).toBe(1);
    expect(knob("Ratio").closest(".knob")?.classList.contains("disabled")).toBe(false);
  });
});

// Waits until nothing has been drawn for 50 ms (at most 2 s).
async function settled() {
  for (let i = 0; i < 40; i++) {
    const before = JSON.stringify([...draws]);
    await act(() => new Promise((done) => setTimeout(done, 50)));
    if (JSON.stringify([...draws]) === before) return;
  }
}

describe("a key typed into the custom DSP code", () => {
  const CODE = "desc: t\nslider1:0<-24,24,0.1>Gain (dB)\nslider2:1<0,1>Mix\n@sample\nspl0 *= 1;\n";

  async function dsp() {
    const project = chainProject([["fx", "dsp", { s1: 2 }]]);
    project.graph.nodes[1].data = { code: CODE };
    const studio = await studioWith(project);
    studio.shell.script.set("dsp_check", () => null);
    studio.store.getState().selectNode("fx");
    const view = await studio.mount(<SoundTab />);
    const content = view.container.querySelector(".cm-content") as HTMLElement;
    const editor = EditorView.findFromDOM(content) as EditorView;
    const type = (at: number, insert: string) =>
      act(async () => editor.dispatch({ changes: { from: at, insert } }));
    return { ...studio, view, type };
  }

  it("draws nothing of the panel for a key below the header, nor for a check answered as before", async () => {
    const { type, view, sent, store } = await dsp();
    await vi.waitFor(() =>
      expect(view.container.querySelector(".dsp-status")?.textContent).toBe("Running"),
    );
    // On a busy machine the first check's answer can land late: count from a panel at rest.
    await settled();
    draws.clear();
    // The text is saved a while after the key, and a saved block draws its panel again:
    // on a busy machine that can come before the check below, so the count stops there.
    let beforeSave: Record<string, number> | null = null;
    const unsubscribe = store.subscribe(() => (beforeSave ??= Object.fromEntries(draws)));
    await type(CODE.length, "x");
    await vi.waitFor(() => expect(sent("dsp_check")).toHaveLength(2));
    await act(() => new Promise((done) => setTimeout(done, 50)));
    unsubscribe();
    expect(beforeSave ?? Object.fromEntries(draws)).toEqual({});
    // A blank text shows its hint.
    await type(0, "");
    await act(async () => {
      const editor = EditorView.findFromDOM(
        view.container.querySelector(".cm-content") as HTMLElement,
      ) as EditorView;
      editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: " " } });
    });
    expect(view.container.querySelector(".dsp-status")?.textContent).toBe(
      "Write the code, or start from an example.",
    );
  });

  it("draws the slider knobs again only when the header changes", async () => {
    const { type, view } = await dsp();
    const labels = () =>
      [...view.container.querySelectorAll(".dsp-sliders .k-label")].map((e) => e.textContent);
    draws.clear();
    await type(CODE.length, "x");
    expect(draws.get("knob")).toBeUndefined();
    await type(CODE.indexOf("Mix") + 3, " level");
    expect(draws.get("knob")).toBe(2);
    expect(labels()).toEqual(["Gain", "Mix level"]);
  });
});
