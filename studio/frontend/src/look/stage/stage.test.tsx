import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BackendApi } from "../../bridge/api";
import { FakeShell } from "../../bridge/shell";
import { StudioContext } from "../../frame/context";
import { createStudioStore } from "../../store/studio";
import { answerBasics } from "../../store/testing";
import { GuiRequestPopup, type GuiRequest } from "./GuiRequestPopup";
import { FrameLoop, MouseQueue, MoveQueue } from "./queues";

afterEach(cleanup);

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

describe("call queues", () => {
  it("keeps one gui_frame in flight, forces a new size and draws only whole frames", async () => {
    const calls: [number, number, boolean][] = [];
    const answers: ((bytes: ArrayBuffer) => void)[] = [];
    let size: [number, number] = [2, 1];
    const drawn: number[] = [];
    const loop = new FrameLoop(
      (w, h, force) => {
        calls.push([w, h, force]);
        return new Promise((resolve) => answers.push(resolve));
      },
      { size: () => size, draw: (pixels) => drawn.push(pixels.length) },
    );
    loop.tick();
    loop.tick();
    expect(calls).toEqual([[2, 1, true]]);
    answers.shift()?.(new ArrayBuffer(8));
    await settle();
    expect(drawn).toEqual([8]);
    loop.tick();
    answers.shift()?.(new ArrayBuffer(0));
    await settle();
    size = [3, 1];
    loop.tick();
    answers.shift()?.(new ArrayBuffer(8));
    await settle();
    expect(calls).toEqual([
      [2, 1, true],
      [2, 1, false],
      [3, 1, true],
    ]);
    expect(drawn).toEqual([8]);
  });

  it("sends the newest waiting move when the one in flight returns", async () => {
    const sent: number[] = [];
    const answers: (() => void)[] = [];
    const answered: unknown[] = [];
    const queue = new MoveQueue(
      (move) => {
        sent.push(move.x);
        return new Promise((resolve) => answers.push(() => resolve({ x: move.x })));
      },
      (answer) => answered.push(answer),
    );
    for (const x of [1, 2, 3, 4]) queue.push({ path: "$.gui.layers[0]", x, y: 0 });
    expect(sent).toEqual([1]);
    answers.shift()?.();
    await settle();
    expect(sent).toEqual([1, 4]);
    answers.shift()?.();
    await settle();
    expect(sent).toEqual([1, 4]);
    expect(answered).toEqual([{ x: 1 }, { x: 4 }]);
  });
});

async function popup(request: GuiRequest, getParams: () => unknown) {
  const shell = new FakeShell();
  answerBasics(shell, {
    product: { name: "P" },
    parameters: [{ id: "drive" }],
    presets: [{ name: "New preset", values: {} }],
  });
  const api = new BackendApi(shell);
  const store = createStudioStore(api);
  await act(() => store.getState().open("/p"));
  shell.script.set("get_params", getParams);
  shell.script.set("gui_preset_load", () => null);
  let closed = 0;
  render(
    <StudioContext.Provider value={{ store, api, shell, platform: "mac" }}>
      <GuiRequestPopup request={request} zoom={1} onClose={() => (closed += 1)} />
    </StudioContext.Provider>,
  );
  return { store, shell, closed: () => closed };
}

describe("mouse calls", () => {
  it("go one at a time in order, a waiting move replaced by a newer one", async () => {
    const sent: string[] = [];
    const answers: (() => void)[] = [];
    const queue = new MouseQueue((c) => {
      sent.push(`${c.kind}@${c.y}`);
      return new Promise<void>((resolve) => answers.push(resolve));
    });
    const call = (kind: number, y: number) => ({ kind, x: 0, y, mods: 0, clicks: 0, delta: 0 });
    void queue.push(call(0, 0));
    for (const y of [1, 2, 3]) void queue.push(call(1, y));
    void queue.push(call(2, 3));
    await settle();
    expect(sent).toEqual(["0@0"]);
    for (let i = 0; i < 3; i++) {
      answers.shift()?.();
      await settle();
    }
    expect(sent).toEqual(["0@0", "1@3", "2@3"]);
  });
});

describe("the request popup", { timeout: 20000 }, () => {
  it("adds no preset when the values cannot be read, and says why", async () => {
    const p = await popup({ type: "save", box: [0, 0, 10, 10] }, () => {
      throw "audio unavailable";
    });
    const name = screen.getByDisplayValue("New preset 2");
    fireEvent.submit(name.closest("form") as HTMLElement);
    await settle();
    expect(p.store.getState().project?.presets).toHaveLength(1);
    expect(screen.getByText("audio unavailable")).toBeTruthy();
    expect(p.closed()).toBe(0);
  });

  it("saves the current values under the typed name", async () => {
    const p = await popup({ type: "save" }, () => ({ drive: 0.25 }));
    fireEvent.change(screen.getByDisplayValue("New preset 2"), { target: { value: "  Warm " } });
    fireEvent.submit(document.querySelector("form") as HTMLElement);
    await settle();
    expect(p.store.getState().project?.presets[1]).toEqual({
      name: "Warm",
      values: { drive: 0.25 },
    });
    expect(p.closed()).toBe(1);
  });

  it("groups the preset menu by category and loads a choice", async () => {
    const p = await popup(
      {
        type: "menu",
        current: 1,
        presets: [
          { name: "A", category: "" },
          { name: "B", category: "Pads" },
          { name: "C", category: "" },
        ],
      },
      () => ({}),
    );
    const items = [...document.querySelectorAll(".gui-menu button")].map((b) => b.textContent);
    expect(items).toEqual(["A", "C", "✓ B", "Save as a new preset…"]);
    fireEvent.click(screen.getByText("C"));
    await settle();
    expect(p.shell.calls.find((c) => c.command === "gui_preset_load")?.args).toEqual({ index: 2 });
  });
});
