import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BackendApi } from "../../bridge/api";
import { FakeShell } from "../../bridge/shell";
import { StudioContext } from "../../frame/context";
import { createStudioStore } from "../../store/studio";
import { answerBasics } from "../../store/testing";
import { GuiRequestPopup, type GuiRequest } from "./GuiRequestPopup";
import { framePatchBytes, readFramePatch } from "./framePatch";
import { FrameLoop, MouseQueue, MoveQueue } from "./queues";

afterEach(cleanup);

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

describe("call queues", () => {
  it("keeps one gui_frame in flight, forces a new size and draws only patches that fit", async () => {
    const calls: [number, number, boolean, number][] = [];
    const answers: ((bytes: ArrayBuffer) => void)[] = [];
    let size: [number, number] = [2, 1];
    const drawn: number[][] = [];
    const loop = new FrameLoop(
      (w, h, force, since) => {
        calls.push([w, h, force, since]);
        return new Promise((resolve) => answers.push(resolve));
      },
      { size: () => size, draw: (pixels, x, y, w, h) => drawn.push([pixels.length, x, y, w, h]) },
    );
    const whole = (serial: number, w: number) =>
      framePatchBytes(serial, [{ x: 0, y: 0, w, h: 1, pixels: new Uint8Array(w * 4) }]);
    loop.tick();
    loop.tick();
    expect(calls).toEqual([[2, 1, true, 0]]);
    answers.shift()?.(whole(5, 2));
    await settle();
    expect(drawn).toEqual([[8, 0, 0, 2, 1]]);
    loop.tick();
    answers.shift()?.(new ArrayBuffer(0));
    await settle();
    loop.tick();
    answers.shift()?.(new ArrayBuffer(8)); // not a patch: nothing drawn, the serial stays
    await settle();
    size = [3, 1];
    loop.tick();
    answers.shift()?.(whole(9, 2)); // not the whole of the new canvas
    await settle();
    loop.tick();
    expect(calls).toEqual([
      [2, 1, true, 0],
      [2, 1, false, 5],
      [2, 1, false, 5],
      [3, 1, true, 5],
      [3, 1, true, 5],
    ]);
    expect(drawn).toEqual([[8, 0, 0, 2, 1]]);
  });

  it("patches a canvas into the frame the back end draws, through new sizes and lost answers", async () => {
    // A back end keeping its frame and the serial it answered last, answering what changed since.
    let frame = { w: 4, h: 3, pixels: new Uint8Array(4 * 3 * 4) };
    let serial = 0;
    let changedAt: [number, number][] = [];
    const answer = (w: number, h: number, force: boolean, since: number) => {
      const patch = !force && since === serial && serial !== 0 && w === frame.w && h === frame.h;
      const places: [number, number][] = patch ? changedAt : [[0, 0]];
      const areas = places.map(([x, y]) => {
        const [aw, ah] = patch ? [1, 1] : [w, h];
        const pixels = new Uint8Array(aw * ah * 4);
        for (let r = 0; r < ah; r++)
          pixels.set(
            frame.pixels.subarray(((y + r) * w + x) * 4, ((y + r) * w + x + aw) * 4),
            r * aw * 4,
          );
        return { x, y, w: aw, h: ah, pixels };
      });
      changedAt = [];
      if (patch && areas.length === 0) return new ArrayBuffer(0);
      serial += 1;
      return framePatchBytes(serial, areas);
    };
    const paint = (x: number, y: number, value: number) => {
      frame.pixels.fill(value, (y * frame.w + x) * 4, (y * frame.w + x + 1) * 4);
      changedAt.push([x, y]);
    };
    let size: [number, number] = [4, 3];
    let canvas = new Uint8ClampedArray(4 * 3 * 4);
    let lose = false;
    const loop = new FrameLoop(
      (w, h, force, since) => {
        const bytes = answer(w, h, force, since);
        return lose ? Promise.reject("lost") : Promise.resolve(bytes);
      },
      {
        size: () => size,
        draw: (pixels, x, y, w) => {
          for (let r = 0; r < pixels.length / (w * 4); r++)
            canvas.set(pixels.subarray(r * w * 4, (r + 1) * w * 4), ((y + r) * size[0] + x) * 4);
        },
      },
    );
    const tick = async () => {
      loop.tick();
      await settle();
    };
    frame.pixels.fill(7);
    await tick();
    expect(canvas).toEqual(new Uint8ClampedArray(frame.pixels));
    paint(1, 1, 200);
    paint(3, 2, 100);
    await tick();
    expect(canvas).toEqual(new Uint8ClampedArray(frame.pixels));
    // An answer that never arrives: the next one is the whole frame.
    paint(0, 0, 50);
    lose = true;
    const error = console.error;
    console.error = () => {};
    await tick();
    console.error = error;
    lose = false;
    paint(2, 0, 60);
    await tick();
    expect(canvas).toEqual(new Uint8ClampedArray(frame.pixels));
    // A new size: the canvas is cleared and the frame comes whole.
    frame = { w: 2, h: 2, pixels: new Uint8Array(2 * 2 * 4).fill(9) };
    size = [2, 2];
    canvas = new Uint8ClampedArray(2 * 2 * 4);
    await tick();
    paint(1, 0, 30);
    await tick();
    expect(canvas).toEqual(new Uint8ClampedArray(frame.pixels));
  });

  it("shows what waits for a frame with a frame asked after it, asked at once when none is in flight", async () => {
    const answers: ((bytes: ArrayBuffer) => void)[] = [];
    const failures: ((error: unknown) => void)[] = [];
    const events: string[] = [];
    const loop = new FrameLoop(
      () =>
        new Promise((resolve, reject) => {
          answers.push(resolve);
          failures.push(reject);
        }),
      { size: () => [1, 1], draw: () => events.push("drawn") },
    );
    loop.afterFrame(() => events.push("a"));
    expect(answers).toHaveLength(1);
    // A frame is in flight: what comes now waits for the next one.
    loop.afterFrame(() => events.push("b"));
    loop.tick();
    expect(answers).toHaveLength(1);
    answers[0]?.(framePatchBytes(1, [{ x: 0, y: 0, w: 1, h: 1, pixels: new Uint8Array(4) }]));
    await settle();
    expect(events).toEqual(["drawn", "a"]);
    expect(answers).toHaveLength(2);
    // A failed frame lets what waited go too; nothing more waits, nothing more is asked.
    const error = console.error;
    console.error = () => {};
    failures[1]?.("lost");
    await settle();
    console.error = error;
    expect(events).toEqual(["drawn", "a", "b"]);
    expect(answers).toHaveLength(2);
  });

  it.each([
    ["a whole frame", [2, 1, 0, 0, 2, 1], 8, true],
    ["two areas", [3, 2, 0, 0, 1, 1, 1, 0, 1, 1], 8, true],
    ["too short for its head", [1], 0, false],
    ["no areas", [1, 0], 0, false],
    ["an area past the right edge", [1, 1, 1, 0, 2, 1], 8, false],
    ["an empty area", [1, 1, 0, 0, 0, 1], 0, false],
    ["pixels missing", [1, 1, 0, 0, 2, 1], 4, false],
    ["bytes left over", [1, 1, 0, 0, 1, 1], 8, false],
  ])("reads %s", (_name, words, pixelBytes, ok) => {
    const bytes = new ArrayBuffer(words.length * 4 + pixelBytes);
    words.forEach((w, i) => new DataView(bytes).setUint32(i * 4, w, true));
    const patch = readFramePatch(bytes, 2, 1);
    expect(patch !== null).toBe(ok);
    if (patch) expect(patch.serial).toBe(words[0]);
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
    expect(queue.pending).toBe(false);
    for (const x of [1, 2, 3, 4]) queue.push({ path: "$.gui.layers[0]", x, y: 0 });
    expect(sent).toEqual([1]);
    expect(queue.pending).toBe(true);
    answers.shift()?.();
    await settle();
    expect(sent).toEqual([1, 4]);
    answers.shift()?.();
    await settle();
    expect(sent).toEqual([1, 4]);
    expect(answered).toEqual([{ x: 1 }, { x: 4 }]);
    expect(queue.pending).toBe(false);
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
