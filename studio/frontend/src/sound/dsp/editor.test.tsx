import { EditorView } from "@codemirror/view";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BlockInspector } from "../inspector/BlockInspector";
import { chainProject, studioWith } from "../inspector/testing";
import { DSP_EXAMPLES } from "./examples";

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

const CODE = [
  "desc: test",
  "slider1:0<-24,24,0.25>Gain (dB)",
  "slider2:1<0,2,1{A,B,C}>Mode",
  "slider3:5<0,10>-Hidden",
  "@sample",
  "spl0 *= 1;",
].join("\n");

async function dsp(code: string, params: Record<string, unknown> = {}, check: unknown = null) {
  const project = chainProject([["fx", "dsp", params]]);
  project.graph.nodes[1].data = { code };
  const h = await studioWith(project);
  h.shell.script.set("dsp_check", () => check);
  h.store.getState().selectNode("fx");
  const view = await h.mount(<BlockInspector />);
  const content = view.container.querySelector(".cm-content") as HTMLElement;
  const editor = EditorView.findFromDOM(content) as EditorView;
  const type = async (from: number, to: number, insert: string) => {
    await act(async () => editor.dispatch({ changes: { from, to, insert } }));
  };
  return { ...h, view, editor, type };
}

describe("the custom DSP editor", () => {
  it("turns the sliders into a knob and a menu, and hides the hidden one", async () => {
    const h = await dsp(CODE, { s1: 0.5, s3: 7 });
    expect(
      [...h.view.container.querySelectorAll(".dsp-sliders .k-label")].map((e) => e.textContent),
    ).toEqual(["Gain"]);
    expect(h.view.container.querySelector(".dsp-sliders .k-value")?.textContent).toBe("0.50 dB");
    const menu = h.view.container.querySelector(".dsp-sliders select") as HTMLSelectElement;
    expect(menu.value).toBe("1");
    await act(async () => fireEvent.change(menu, { target: { value: "2" } }));
    expect(h.sent("set_node_param")).toEqual([{ node: "fx", param: "s2", value: 2 }]);
    expect(h.node("fx").params).toEqual({ s1: 0.5, s3: 7, s2: 2 });
  });

  it("checks while typing and saves 450 ms after the last key, aligning the sliders", async () => {
    const h = await dsp(CODE, { s1: 3, s2: 0, s3: 7 });
    await act(async () => vi.advanceTimersByTime(1000));
    expect(h.sent("dsp_check")).toEqual([{ code: CODE }]);
    expect(h.sent("update_project")).toEqual([]);
    // The Mode line goes, a fourth slider comes.
    const start = CODE.indexOf("slider2");
    const end = CODE.indexOf("slider3");
    await h.type(start, end, "slider4:0.5<0,1>Width\n");
    await act(async () => vi.advanceTimersByTime(300));
    await h.type(0, 0, "// x\n");
    await act(async () => vi.advanceTimersByTime(449));
    expect(h.sent("update_project")).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1 + 250));
    const saved = h.sent("update_project");
    expect(saved.length).toBe(1);
    const node = JSON.parse(String(saved[0]?.json)).graph.nodes[1];
    expect(node.data.code).toBe(h.editor.state.doc.toString());
    expect(node.params).toEqual({ s1: 3, s3: 7, s4: 0.5 });
    expect(h.sent("dsp_check").length).toBe(3);
  });

  it("marks the line of an error and says it is not running", async () => {
    const h = await dsp(CODE, {}, "line 5:  unknown name");
    expect(screen.getByText("Not running: Line 5: unknown name").className).toBe(
      "dsp-status error",
    );
    const marked = h.view.container.querySelectorAll(".dsp-error-line");
    expect(marked.length).toBe(1);
    expect(marked[0]?.textContent).toBe("@sample");
    // The highlighter's classes reach the drawn lines.
    expect(marked[0]?.querySelector(".dsp-heading")?.textContent).toBe("@sample");
    expect(h.view.container.querySelector(".dsp-meta")?.textContent).toBe("desc: test");
    expect(h.view.container.querySelector(".dsp-atom")?.textContent).toBe("spl0");
  });

  it.each([
    ["an error without a line", "division by zero", "Not running: division by zero"],
    ["an error on a line the code lacks", "line 40: x", "Not running: Line 40: x"],
  ])("marks nothing for %s", async (_, answer, text) => {
    const h = await dsp(CODE, {}, answer);
    expect(screen.getByText(text)).toBeTruthy();
    expect(h.view.container.querySelectorAll(".dsp-error-line").length).toBe(0);
  });

  it("says so when no module pack can check the code", async () => {
    const h = await dsp(CODE, {}, "unavailable");
    const status = h.view.container.querySelector(".dsp-status") as HTMLElement;
    expect(status.className).toBe("dsp-status notice");
    expect(status.textContent).toMatch(/module pack/);
  });

  it("asks before an example replaces other code, and not for the code it already holds", async () => {
    const echo = DSP_EXAMPLES.findIndex((e) => e.label === "Echo");
    const same = await dsp(DSP_EXAMPLES[echo]?.code ?? "");
    const select = () =>
      same.view.container.querySelector(".dsp-examples select") as HTMLSelectElement;
    await act(async () => fireEvent.change(select(), { target: { value: String(echo) } }));
    expect(same.shell.facilityCalls).toEqual([]);
    expect(select().value).toBe("");
    cleanup();

    const other = await dsp(CODE);
    other.shell.dialogAnswers.push(false);
    const pick = () =>
      act(async () =>
        fireEvent.change(other.view.container.querySelector(".dsp-examples select") as Element, {
          target: { value: String(echo) },
        }),
      );
    await pick();
    expect(other.shell.facilityCalls[0]?.args).toMatchObject({
      title: "Start from “Echo”?",
      message: "The block's code is replaced by the example.",
      okLabel: "Replace",
      cancelLabel: "Cancel",
    });
    expect(other.editor.state.doc.toString()).toBe(CODE);
    other.shell.dialogAnswers.push(true);
    await pick();
    expect(other.editor.state.doc.toString()).toBe(DSP_EXAMPLES[echo]?.code);
    await act(async () => vi.advanceTimersByTime(800));
    const node = JSON.parse(String(other.sent("update_project")[0]?.json)).graph.nodes[1];
    expect(node.params).toEqual({ s1: 350, s2: 40, s3: 4000, s4: 30 });
  });

  it("keeps the typed text in the large editor, and an undo puts the stored code back", async () => {
    const h = await dsp(CODE);
    await h.type(CODE.length, CODE.length, "\nspl1 *= 2;");
    const typed = CODE + "\nspl1 *= 2;";
    await act(async () => fireEvent.click(screen.getByTitle("Open the editor large")));
    const large = () =>
      EditorView.findFromDOM(
        h.view.container.querySelector(".dsp-code.large .cm-content") as HTMLElement,
      ) as EditorView;
    expect(large().state.doc.toString()).toBe(typed);
    await act(async () => vi.advanceTimersByTime(500));
    expect(h.node("fx").data.code).toBe(typed);
    await act(async () => h.store.getState().undo());
    expect(h.node("fx").data.code).toBe(CODE);
    expect(large().state.doc.toString()).toBe(CODE);
  });

  it("starts empty with its hint and opens the large editor", async () => {
    const h = await dsp("");
    expect(screen.getByText("Write the code, or start from an example.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTitle("Open the editor large")));
    expect(h.view.container.querySelectorAll(".cm-editor").length).toBe(1);
    expect(screen.getByText("Custom DSP")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTitle("Close")));
    expect(screen.queryByText("Custom DSP")).toBeNull();
  });
});
