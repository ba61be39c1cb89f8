import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { layerClipboard } from "./operations";
import { lookTab } from "./testing";

afterEach(() => {
  cleanup();
  layerClipboard.layer = null;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

const CUSTOM = {
  product: { name: "Look" },
  parameters: [{ id: "drive", name: "Drive" }],
  gui: {
    size: [600, 400],
    background: "#202020",
    fonts: { Title: "assets/fonts/Title.ttf" },
    layers: [
      { type: "rect", name: "Panel", x: 10, y: 20, w: 100, h: 50 },
      {
        type: "group",
        name: "Box",
        x: 0,
        y: 0,
        w: 200,
        h: 100,
        children: [{ type: "rect", name: "Inner" }],
      },
    ],
  },
};

describe("the preview loader", { timeout: 20000 }, () => {
  it("makes one more gui_load for ten edits during one, with the latest project", async () => {
    const look = await lookTab(CUSTOM);
    expect(look.loads).toHaveLength(1);
    look.hold(true);
    for (let i = 1; i <= 10; i++)
      act(() => look.store.getState().edit((p) => void (p.gui.layers[0].x = i), { live: true }));
    await settle();
    expect(look.loads).toHaveLength(2);
    await look.release();
    expect(look.loads).toHaveLength(3);
    expect(look.loads[2]?.gui.layers[0].x).toBe(10);
    await look.release();
    expect(look.loads).toHaveLength(3);
  });
});

describe("keys", { timeout: 20000 }, () => {
  it("pastes a copied layer three times at +12, +24 and +36", async () => {
    const look = await lookTab(CUSTOM);
    act(() => look.store.getState().selectLayer("$.gui.layers[0]"));
    fireEvent.keyDown(window, { key: "c", metaKey: true });
    for (let i = 0; i < 3; i++) {
      fireEvent.keyDown(window, { key: "v", metaKey: true });
      await settle();
    }
    const layers = look.gui().layers;
    expect(layers.slice(2).map((l: { x: number; y: number }) => [l.x, l.y])).toEqual([
      [22, 32],
      [34, 44],
      [46, 56],
    ]);
    expect(look.store.getState().selectedLayer).toBe("$.gui.layers[4]");
  });

  it("leaves the layer alone when Backspace edits the name field", async () => {
    const look = await lookTab(CUSTOM);
    act(() => look.store.getState().selectLayer("$.gui.layers[0]"));
    const name = (await screen.findByPlaceholderText("Rectangle")) as HTMLInputElement;
    expect(name.value).toBe("Panel");
    fireEvent.keyDown(name, { key: "Backspace" });
    fireEvent.change(name, { target: { value: "Pane" } });
    expect(look.gui().layers).toHaveLength(2);
    expect(look.gui().layers[0].name).toBe("Pane");
    fireEvent.keyDown(window, { key: "Backspace" });
    expect(look.gui().layers).toHaveLength(1);
    expect(look.store.getState().selectedLayer).toBeNull();
  });

  it("nudges by 1 and 10 units as one undo step", async () => {
    const look = await lookTab(CUSTOM);
    act(() => look.store.getState().selectLayer("$.gui.layers[0]"));
    const before = look.store.getState().past.length;
    fireEvent.keyDown(window, { key: "ArrowRight" });
    fireEvent.keyDown(window, { key: "ArrowDown", shiftKey: true });
    expect(look.gui().layers[0]).toMatchObject({ x: 11, y: 30 });
    expect(look.store.getState().past.length).toBe(before + 1);
  });
});

describe("the layer list", { timeout: 20000 }, () => {
  it("leaves a layer dropped onto its own child where it was", async () => {
    const look = await lookTab(CUSTOM);
    const rows = () => [...document.querySelectorAll(".layer-row")] as HTMLElement[];
    const group = rows().find((r) => r.dataset.path === "$.gui.layers[1]") as HTMLElement;
    const child = rows().find(
      (r) => r.dataset.path === "$.gui.layers[1].children[0]",
    ) as HTMLElement;
    const panel = rows().find((r) => r.dataset.path === "$.gui.layers[0]") as HTMLElement;
    const before = JSON.stringify(look.gui());
    fireEvent.dragStart(group, { dataTransfer: { setData: () => undefined } });
    fireEvent.dragOver(child, { clientY: 20 });
    fireEvent.drop(child);
    expect(JSON.stringify(look.gui())).toBe(before);
    // Just above the group (jsdom's drag events carry no pointer position) is a move.
    fireEvent.dragStart(panel, { dataTransfer: { setData: () => undefined } });
    fireEvent.dragOver(group);
    expect(group.className).toContain("drop-above");
    fireEvent.drop(group);
    expect(look.gui().layers.map((l: { name: string }) => l.name)).toEqual(["Box", "Panel"]);
    expect(look.store.getState().selectedLayer).toBe("$.gui.layers[1]");
  });

  it("draws the rows in view of its column and the ones it keeps, gaps standing for the rest", async () => {
    // A column 700 px high scrolled by its scrollTop, the list 100 px down it, rows 28 px high.
    const box = vi
      .spyOn(HTMLElement.prototype, "getBoundingClientRect")
      .mockImplementation(function (this: HTMLElement) {
        const scrolled = this.closest(".look-left")?.scrollTop ?? 0;
        const [top, height] = this.classList.contains("look-left")
          ? [0, 700]
          : this.classList.contains("layer-list")
            ? [100 - scrolled, 28 * 200]
            : this.classList.contains("layer-row")
              ? [0, 28]
              : [0, 0];
        return { top, bottom: top + height, height, left: 0, right: 0, width: 0 } as DOMRect;
      });
    const shown: string[] = [];
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      shown.push(this.dataset.path ?? "");
    };
    try {
      const layers = Array.from({ length: 200 }, (_, i) => ({ type: "rect", name: `L${i}` }));
      const look = await lookTab({ ...CUSTOM, gui: { size: [600, 400], layers } });
      const rows = () => [...document.querySelectorAll<HTMLElement>(".layer-row")];
      const gaps = () =>
        [...document.querySelectorAll<HTMLElement>(".layer-gap")].map((g) => g.style.height);
      const places = () => rows().map((r) => Number(r.getAttribute("aria-posinset")));
      const range = (from: number, to: number) =>
        Array.from({ length: to - from }, (_, i) => from + i + 1);
      // 600 px of the column show 22 rows, and 8 more are drawn below them.
      expect(places()).toEqual(range(0, 30));
      expect(rows()[0]?.textContent).toContain("L199");
      expect(rows()[0]?.getAttribute("aria-setsize")).toBe("200");
      expect(gaps()).toEqual([`${170 * 28}px`]);
      // Scrolled 100 rows down: rows 96 to 121 in view, 8 more each side.
      const column = document.querySelector(".look-left") as HTMLElement;
      column.scrollTop = 2800;
      act(() => void column.dispatchEvent(new Event("scroll")));
      expect(places()).toEqual(range(88, 130));
      expect(gaps()).toEqual([`${88 * 28}px`, `${70 * 28}px`]);
      // The arrow key from the last row drawn draws the next one and moves the focus to it.
      const last = rows().at(-1) as HTMLElement;
      last.focus();
      fireEvent.keyDown(last, { key: "ArrowDown" });
      expect(document.activeElement?.textContent).toContain("L69");
      expect(places()).toEqual(range(88, 131));
      fireEvent.keyDown(document.activeElement as HTMLElement, { key: "ArrowUp" });
      expect(document.activeElement?.textContent).toContain("L70");
      // A layer selected out of view (as from the stage) is drawn in its place and shown.
      act(() => look.store.getState().selectLayer("$.gui.layers[194]"));
      expect(places()).toEqual([6, ...range(88, 130)]);
      expect(gaps()).toEqual([`${5 * 28}px`, `${82 * 28}px`, `${70 * 28}px`]);
      expect(shown).toEqual(["$.gui.layers[194]"]);
    } finally {
      box.mockRestore();
      delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
    }
  });

  it("titles rows after their name, control, text or file", async () => {
    const look = await lookTab({
      ...CUSTOM,
      gui: {
        layers: [
          { type: "knob", param: "drive" },
          { type: "text", text: "A very long title that goes on and on" },
          { type: "image", src: "assets/back.png" },
          { type: "knob", param: "gone" },
        ],
      },
    });
    void look;
    const titles = [...document.querySelectorAll(".layer-title")].map((e) => e.textContent);
    // The knob of a gone control was removed by the repair.
    expect(titles).toEqual(["Image · back.png", "Text “A very long title that g”", "Knob · Drive"]);
  });
});

describe("the automatic interface", { timeout: 20000 }, () => {
  it("goes back to it keeping fonts and background, without the size", async () => {
    const look = await lookTab(CUSTOM);
    look.shell.dialogAnswers.push(true);
    await act(async () => fireEvent.click(screen.getByText("Use the automatic interface")));
    await settle();
    expect(look.gui()).toEqual({
      background: "#202020",
      fonts: { Title: "assets/fonts/Title.ttf" },
    });
    expect(screen.getByTestId("auto-bar")).toBeTruthy();
  });

  it("shakes its bar when the canvas is pressed in Design mode", async () => {
    await lookTab({ product: { name: "Auto" }, parameters: [] });
    const input = screen.getByTestId("gui-input");
    fireEvent.pointerDown(input, { button: 0, clientX: 5, clientY: 5 });
    expect(screen.getByTestId("auto-bar").className).toContain("shake");
  });

  it("customises, then adds a rectangle on top in the centre", async () => {
    const look = await lookTab({ product: { name: "Auto" }, parameters: [] });
    look.shell.script.set("gui_default_layout", () => ({
      size: [500, 300],
      layers: [{ type: "rect", name: "Header" }],
    }));
    await act(async () => fireEvent.click(document.querySelector('[data-kind="rect"]') as Element));
    await settle();
    expect(look.gui().layers).toEqual([
      { type: "rect", name: "Header" },
      { type: "rect", x: 220, y: 150, w: 160, h: 100, radius: 12, fill: "#2a2a32" },
    ]);
    expect(look.store.getState().selectedLayer).toBe("$.gui.layers[1]");
  });
});

describe("Try mode", { timeout: 20000 }, () => {
  it("sends nothing more for a press that raised a request, even a release that came first", async () => {
    const look = await lookTab(CUSTOM);
    const answers: ((value: unknown) => void)[] = [];
    look.shell.script.set(
      "gui_mouse",
      (args) =>
        new Promise((resolve) => {
          answers.push(resolve);
          void args;
        }),
    );
    fireEvent.click(screen.getByText(/Try it/));
    const input = screen.getByTestId("gui-input");
    const kinds = () =>
      look.shell.calls.filter((c) => c.command === "gui_mouse").map((c) => c.args.kind);
    fireEvent.pointerDown(input, { button: 0 });
    fireEvent.pointerMove(input);
    fireEvent.pointerUp(input);
    await settle();
    expect(kinds()).toEqual([0]);
    await act(async () =>
      answers.shift()?.({ cursor: 1, request: { type: "menu", presets: [], box: [0, 0, 10, 10] } }),
    );
    await settle();
    expect(kinds()).toEqual([0]);
    expect(screen.getByText("No presets yet")).toBeTruthy();

    // An ordinary press: its drag and release follow its answer, in order.
    fireEvent.pointerDown(screen.getByTestId("gui-input"), { button: 0 });
    fireEvent.pointerMove(screen.getByTestId("gui-input"));
    fireEvent.pointerUp(screen.getByTestId("gui-input"));
    await settle();
    expect(kinds()).toEqual([0, 0]);
    for (let i = 0; i < 3; i++) {
      await act(async () => answers.shift()?.({ cursor: 0, request: null }));
      await settle();
    }
    expect(kinds()).toEqual([0, 0, 1, 2]);
  });
});
