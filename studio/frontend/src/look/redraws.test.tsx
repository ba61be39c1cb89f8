// What a layer drag on the stage draws again: the stage's overlay follows each
// answer of the back end; the stage itself and the side columns (palette, layer
// list, inspector) do not.
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Layer } from "../model/gui/paths";
import type { Project } from "../model/types";
import { draws } from "../testing/draws";
import { lookTab } from "./testing";

vi.mock("./inspector/LayerInspector", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("./inspector/LayerInspector")>(),
    { LayerInspector: "inspector" },
  ),
);
vi.mock("./inspector/LookEditors", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("./inspector/LookEditors")>(),
    { LookEditor: "look" },
  ),
);
vi.mock("./stage/GuiStage", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./stage/GuiStage")>(), {
    GuiStage: "stage",
  }),
);
vi.mock("./stage/GuiOverlay", async (original) =>
  (await import("../testing/draws")).counting(
    await original<typeof import("./stage/GuiOverlay")>(),
    { GuiOverlay: "overlay" },
  ),
);
// The palette's buttons and every layer row draw their kind's icon.
vi.mock("./icons", async (original) =>
  (await import("../testing/draws")).counting(await original<typeof import("./icons")>(), {
    LayerIcon: "icon",
  }),
);

afterEach(cleanup);

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const box = (path: string, x: number, y: number) => ({
  path,
  quad: [x, y, x + 50, y, x + 50, y + 50, x, y + 50],
  visible: true,
});

/**
 * Loads the outlines the back end answers through a live edit and presses on
 * the layer at (100, 100); answers the stage's input.
 */
async function pressOnMoved(look: Awaited<ReturnType<typeof lookTab>>): Promise<HTMLElement> {
  await act(async () =>
    look.store.getState().edit((draft) => void (draft.gui.background = "#101010"), {
      live: true,
    }),
  );
  await settle();
  const input = screen.getByTestId("gui-input");
  // "Fit" shows 600 x 400 at 1.25 on the stage's first 800 x 500: (124, 124) is in the layer.
  fireEvent.pointerDown(input, { button: 0, clientX: 155, clientY: 155 });
  await settle();
  return input;
}

describe("a layer drag", () => {
  it("draws the overlay once for each answer, not the stage, the inspector, the palette or the layer rows", async () => {
    const look = await lookTab({
      product: { name: "Drag" },
      parameters: [],
      gui: {
        size: [600, 400],
        layers: [
          { type: "rect", name: "Back", x: 300, y: 200, w: 50, h: 50 },
          { type: "rect", name: "Moved", x: 100, y: 100, w: 50, h: 50 },
        ],
      },
    });
    const info = (x: number) => ({
      error: null,
      size: [600, 400],
      boxes: [box("$.gui.layers[0]", 300, 200), box("$.gui.layers[1]", x, 100)],
    });
    look.shell.script.set("gui_load", () => info(100));
    let at = 100;
    look.shell.script.set("gui_move_layer", (args) => info((at = Number(args.x))));
    const input = await pressOnMoved(look);
    expect(look.store.getState().selectedLayer).toBe("$.gui.layers[1]");
    draws.clear();
    for (let i = 1; i <= 5; i++) {
      fireEvent.pointerMove(input, { clientX: 155 + i * 25, clientY: 155 });
      await settle();
    }
    expect(at).toBe(200);
    expect(look.shell.calls.filter((c) => c.command === "gui_move_layer")).toHaveLength(5);
    // Once per answer: a move that shows no new guide draws nothing before its answer,
    // one that does draws the overlay for it.
    expect(Object.fromEntries(draws)).toEqual({ overlay: 5 });
    // Its left edge near the other layer's (x 300, 1.25 pixels a unit) shows a guide there.
    draws.clear();
    fireEvent.pointerMove(input, { clientX: 155 + 198 * 1.25, clientY: 155 });
    expect(document.querySelector(".gui-overlay .guide")?.getAttribute("x1")).toBe("300");
    await settle();
    expect(at).toBe(300);
    expect(Object.fromEntries(draws)).toEqual({ overlay: 2 });
    fireEvent.pointerUp(input);
    await settle();
    expect(look.gui().layers[1]).toMatchObject({ x: 300, y: 100 });
  });
});

describe("a layer move's answer", () => {
  it("is shown with the frame asked after it, and no frame is asked while the move is on its way", async () => {
    const look = await lookTab({
      product: { name: "Drag" },
      parameters: [],
      gui: {
        size: [600, 400],
        layers: [{ type: "rect", name: "Moved", x: 100, y: 100, w: 50, h: 50 }],
      },
    });
    const info = (x: number) => ({
      error: null,
      size: [600, 400],
      boxes: [box("$.gui.layers[0]", x, 100)],
    });
    look.shell.script.set("gui_load", () => info(100));
    const moves: (() => void)[] = [];
    look.shell.script.set(
      "gui_move_layer",
      (args) => new Promise((resolve) => moves.push(() => resolve(info(Number(args.x))))),
    );
    const frames: ((bytes: ArrayBuffer) => void)[] = [];
    look.shell.script.set("gui_frame", () => new Promise((resolve) => frames.push(resolve)));
    const asked = () => look.shell.calls.filter((c) => c.command === "gui_frame").length;
    const answerFrames = async () => {
      await act(async () => {
        for (const answer of frames.splice(0)) answer(new ArrayBuffer(0));
        await new Promise((r) => setTimeout(r, 0));
      });
    };
    const outline = () => document.querySelector(".gui-overlay .selection")?.getAttribute("points");
    const input = await pressOnMoved(look);
    expect(outline()).toBe("100 100 150 100 150 150 100 150");
    await answerFrames();
    fireEvent.pointerMove(input, { clientX: 180, clientY: 155 });
    await settle();
    expect(moves).toHaveLength(1);
    await answerFrames();
    const before = asked();
    // Animation frames pass: the move's answer is what asks for the next frame.
    await act(async () => new Promise((r) => setTimeout(r, 100)));
    expect(asked()).toBe(before);
    await act(async () => {
      moves.shift()?.();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(asked()).toBe(before + 1);
    expect(outline()).toBe("100 100 150 100 150 150 100 150");
    await answerFrames();
    expect(outline()).toBe("120 100 170 100 170 150 120 150");
    fireEvent.pointerUp(input);
    await settle();
    expect(look.gui().layers[0]).toMatchObject({ x: 120, y: 100 });
  });
});

describe("a nudge", () => {
  it("draws the moved layer's row and the inspector's position, not the palette or its look", async () => {
    const look = await lookTab({
      product: { name: "Nudge" },
      parameters: [{ id: "drive", name: "Drive" }],
      gui: {
        size: [600, 400],
        layers: [
          { type: "rect", name: "Back", x: 300, y: 200, w: 50, h: 50 },
          { type: "rect", name: "Moved", x: 100, y: 100, w: 50, h: 50 },
        ],
      },
    });
    // The back end outlines the layers where the project has them.
    look.shell.script.set("gui_load", (args) => {
      const layers = (JSON.parse(String(args.json)) as Project).gui.layers as Layer[];
      return {
        error: null,
        size: [600, 400],
        boxes: layers.map((l, i) => box(`$.gui.layers[${i}]`, Number(l.x), Number(l.y))),
      };
    });
    act(() => look.store.getState().selectLayer("$.gui.layers[1]"));
    await settle();
    expect(screen.getByText("+ Drive")).toBeTruthy();
    draws.clear();
    fireEvent.keyDown(window, { key: "ArrowRight" });
    await settle();
    expect(look.gui().layers[1]).toMatchObject({ x: 101, y: 100 });
    // One icon in the moved layer's row and one in the inspector's head; the stage
    // for the project, and its overlay for the project and for the back end's answer.
    expect(Object.fromEntries(draws)).toEqual({ inspector: 1, icon: 2, stage: 1, overlay: 2 });
    // Its look is drawn again for a change of its look.
    draws.clear();
    act(() =>
      look.store.getState().edit((draft) => void (draft.gui.layers[1].fill = "#ff0000"), {
        live: true,
      }),
    );
    await settle();
    expect(draws.get("look")).toBe(1);
  });
});
