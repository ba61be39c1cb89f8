import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../../model/types";
import { BlockInspector } from "./BlockInspector";
import { modulationTargets } from "./modulation";
import { nextTarget } from "./ModulatorPanel";
import { stepAt } from "./StepGrid";
import { addTempoSync, tempoCellPosition } from "./tempo";
import { TempoSyncBox } from "./TempoSyncBox";
import { chainProject, MODULES, studioWith } from "./testing";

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

async function inspect(project: Project, id: string) {
  const h = await studioWith(project);
  h.store.getState().selectNode(id);
  const view = await h.mount(<BlockInspector />);
  return { ...h, view };
}

describe("the block inspector", () => {
  it("hints when nothing is selected", async () => {
    const h = await studioWith(chainProject([]));
    await h.mount(<BlockInspector />);
    expect(screen.getByText("Select a block to adjust it.")).toBeTruthy();
  });

  it("switches a compressor to a limiter with the limiter's values and hides the sidechain field", async () => {
    const h = await inspect(chainProject([["comp", "compressor", { threshold: -30 }]]), "comp");
    expect(screen.getByText("Listen to another track (sidechain)")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Limiter")));
    expect(h.node("comp").params).toEqual({
      threshold: -6,
      ceiling: -0.3,
      release: 60,
      lookahead: 1.5,
      mode: "limiter",
    });
    expect(screen.queryByText("Listen to another track (sidechain)")).toBeNull();
    // A kind change reloads the engine rather than going through it.
    expect(h.sent("set_node_param")).toEqual([]);
    await act(async () => vi.advanceTimersByTime(300));
    expect(h.sent("update_project").length).toBe(1);
  });

  it("cables the input into a modulator switched to follower, unless something already runs into it", async () => {
    const bare = await inspect(chainProject([["lfo", "modulator"]]), "lfo");
    bare.store.getState().edit((p) => {
      p.graph.connections = ["in -> out"];
    });
    await act(async () => fireEvent.click(screen.getByText("Envelope follower")));
    expect(bare.store.getState().project?.graph.connections).toEqual(["in -> out", "in -> lfo"]);
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("in");
    cleanup();

    const listening = await inspect(
      chainProject([
        ["g", "gain"],
        ["lfo", "modulator"],
      ]),
      "lfo",
    );
    listening.store.getState().edit((p) => {
      p.graph.connections = ["in -> g", "g -> out", "g -> lfo"];
    });
    await act(async () => fireEvent.click(screen.getByText("Envelope follower")));
    expect(listening.store.getState().project?.graph.connections).toEqual([
      "in -> g",
      "g -> out",
      "g -> lfo",
    ]);
    // Choosing nothing drops the cable; choosing a block cables it.
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    await act(async () => fireEvent.change(select, { target: { value: "" } }));
    expect(listening.store.getState().project?.graph.connections).toEqual(["in -> g", "g -> out"]);
    await act(async () => fireEvent.change(select, { target: { value: "in" } }));
    expect(listening.store.getState().project?.graph.connections).toEqual([
      "in -> g",
      "g -> out",
      "in -> lfo",
    ]);
  });

  it("shows knobs with the modulations that move them", async () => {
    const h = await inspect(
      chainProject(
        [
          ["g", "gain"],
          ["lfo", "modulator"],
        ],
        {
          modulations: [{ source: "lfo", target: "g.gain", amount: 0.25 }],
        },
      ),
      "g",
    );
    expect(h.view.container.querySelectorAll(".k-mod").length).toBe(1);
    await act(async () => fireEvent.click(screen.getByText("↝ LFO")));
    expect(h.store.getState().selectedNode).toBe("lfo");
  });

  it("sends knob turns through the engine", async () => {
    const h = await inspect(chainProject([["g", "gain"]]), "g");
    const svg = h.view.container.querySelector(".knob svg") as SVGSVGElement;
    fireEvent.pointerDown(svg, { button: 0, clientY: 300 });
    // 9 px is a twentieth of the travel: 4.2 dB up from 0 on -60..24.
    await act(async () => fireEvent.pointerMove(svg, { clientY: 291 }));
    const sent = h.sent("set_node_param");
    expect(sent.length).toBe(1);
    expect(sent[0]?.value).toBeCloseTo(4.2, 9);
    expect(h.node("g").params).toEqual({ gain: 4.2 });
  });

  it("moves a block in the chain and removes it", async () => {
    const h = await inspect(
      chainProject([
        ["a", "gain"],
        ["b", "gain"],
      ]),
      "b",
    );
    expect((screen.getByText("Later", { exact: false }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => fireEvent.click(screen.getByText("Earlier", { exact: false })));
    expect(h.store.getState().project?.graph.connections).toEqual([
      "in -> b",
      "b -> a",
      "a -> out",
    ]);
    await act(async () => fireEvent.click(screen.getByText("Remove block")));
    expect(h.store.getState().selectedNode).toBeNull();
    expect([...h.store.getState().project?.graph.connections].sort()).toEqual([
      "a -> out",
      "in -> a",
    ]);
  });
});

describe("the step grid", () => {
  const box = { left: 100, top: 50, width: 160, height: 40 };
  it.each([
    ["the first cell at the top", 100, 50, 8, { index: 0, value: 1 }],
    ["the last step in use, halfway", 179.9, 70, 8, { index: 7, value: 0.5 }],
    ["values in twentieths", 105, 50 + 40 * 0.33, 8, { index: 0, value: 0.65 }],
    ["below the grid is 0", 105, 500, 8, { index: 0, value: 0 }],
    ["at the step count", 180, 60, 8, null],
    ["past the step count", 250, 60, 8, null],
    ["left of the grid", 99, 60, 8, null],
  ])("%s", (_, x, y, count, expected) => {
    expect(stepAt(x, y, box, count)).toEqual(expected);
  });

  it("draws the steps in use and greys the rest", async () => {
    const h = await inspect(
      chainProject([["lfo", "modulator", { kind: "steps", steps: 5, step2: 0.25 }]]),
      "lfo",
    );
    const cells = [...h.view.container.querySelectorAll(".step-grid .step")];
    expect(cells.length).toBe(16);
    expect(cells.filter((c) => c.classList.contains("off")).length).toBe(11);
    expect((cells[1]?.firstChild as HTMLElement).style.height).toBe("25%");
  });
});

describe("what a modulator moves", () => {
  const project = () =>
    chainProject(
      [
        ["g", "gain"],
        ["comp", "compressor"],
        ["lfo", "modulator"],
      ],
      {
        parameters: [{ id: "drive", name: "Drive" }],
      },
    );

  it("lists controls first, then every setting not fixed at load, not its own kind", () => {
    const targets = modulationTargets(project(), MODULES, "lfo");
    expect(targets[0]).toEqual({ group: "Controls", value: "drive", label: "Drive" });
    const values = targets.map((t) => t.value);
    expect(values).toContain("comp.mode");
    expect(values).not.toContain("comp.lookahead");
    expect(values).not.toContain("lfo.kind");
    expect(values).toContain("lfo.rate");
    expect(values.some((v) => v.startsWith("in.") || v.startsWith("out."))).toBe(false);
  });

  it("adds the next free target, never its own setting, and nothing when every target is taken", async () => {
    const p = project();
    const targets = modulationTargets(p, MODULES, "lfo");
    expect(nextTarget(p, targets, "lfo")).toBe("drive");
    p.modulations = targets
      .filter((t) => !t.value.startsWith("lfo."))
      .map((t) => ({ source: "lfo", target: t.value, amount: 0.5 }));
    expect(nextTarget(p, targets, "lfo")).toBeUndefined();

    const h = await inspect(p, "lfo");
    const before = h.store.getState().project?.modulations.length;
    const steps = h.store.getState().past.length;
    await act(async () => fireEvent.click(screen.getByText(/Move another knob/)));
    expect(h.store.getState().project?.modulations.length).toBe(before);
    expect(h.store.getState().past.length).toBe(steps);
  });

  it("edits a modulation's amount and removes the last one with the list", async () => {
    const h = await inspect(
      chainProject(
        [
          ["g", "gain"],
          ["lfo", "modulator"],
        ],
        {
          modulations: [{ source: "lfo", target: "gone.rate", amount: 0.5 }],
        },
      ),
      "lfo",
    );
    expect(screen.getByText("+50%")).toBeTruthy();
    // A target that no longer exists is offered first, as text.
    const select = h.view.container.querySelector(".mod-row select") as HTMLSelectElement;
    expect(select.options[0]?.textContent).toBe("gone.rate");
    const range = h.view.container.querySelector(".mod-row input") as HTMLInputElement;
    await act(async () => fireEvent.change(range, { target: { value: "-35" } }));
    expect(h.store.getState().project?.modulations[0].amount).toBe(-0.35);
    await act(async () => fireEvent.click(screen.getByTitle("Stop moving it")));
    expect(h.store.getState().project?.modulations).toBeUndefined();
    expect(
      screen.getByText("Pick what it moves: any knob of any block, or one of your controls."),
    ).toBeTruthy();
  });
});

const NAMES = { time: "Time", sync: "Sync", note: "Note value", off: "Off", on: "On" };
const delayDescriptor = MODULES.find((m) => m.type === "delay")!;

describe("tempo sync", () => {
  it("adds time, note value and sync in that order, each shown in turn", () => {
    const p = chainProject([["echo", "delay", { time: 5000, sync: "on", division: "1/8" }]]);
    p.parameters = [{ id: "mix", name: "Mix" }];
    const ids = addTempoSync(p, "echo", delayDescriptor, NAMES);
    expect(ids).toEqual([]);
    expect(p.parameters.map((c: { id: string }) => c.id)).toEqual([
      "mix",
      "time",
      "notevalue",
      "sync",
    ]);
    const [, time, note, sync] = p.parameters;
    expect(time).toMatchObject({
      name: "Time",
      min: 1,
      max: 2000,
      unit: "ms",
      decimals: 0,
      taper: "log",
      default: 2000,
      targets: [{ node: "echo", param: "time", from: 1, to: 2000 }],
      visibleWhen: { param: "sync", equals: 0 },
    });
    expect(note).toMatchObject({
      labels: ["1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1"],
      widget: "rotary",
      default: 3,
      targets: [{ node: "echo", param: "division", values: [0, 1, 2, 3, 4, 5, 6] }],
      visibleWhen: { param: "sync", equals: 1 },
    });
    expect(sync).toMatchObject({ labels: ["Off", "On"], widget: "button", default: 1 });
  });

  it("follows a sync control whose values are reversed and keeps a bound one in place", () => {
    const p = chainProject([["echo", "delay"]]);
    p.parameters = [
      {
        id: "sync",
        labels: ["On", "Off"],
        targets: [{ node: "echo", param: "sync", values: [1, 0] }],
      },
      { id: "time", targets: [{ node: "echo", param: "time" }] },
    ];
    addTempoSync(p, "echo", delayDescriptor, NAMES);
    expect(p.parameters.map((c: { id: string }) => c.id)).toEqual(["sync", "time", "notevalue"]);
    expect(p.parameters[1].visibleWhen).toEqual({ param: "sync", equals: 1 });
    expect(p.parameters[2].visibleWhen).toEqual({ param: "sync", equals: 0 });
  });

  it("puts a note-value copy after the layer of the time knob and answers the controls no layer shows", () => {
    const p = chainProject([["echo", "delay"]]);
    p.parameters = [{ id: "time", name: "Time", targets: [{ node: "echo", param: "time" }] }];
    p.gui = {
      size: [500, 300],
      layers: [
        { type: "text", text: "Echo" },
        {
          type: "group",
          name: "Time",
          x: 40,
          y: 60,
          w: 120,
          children: [
            { type: "knob", param: "time" },
            { type: "value", param: "time" },
          ],
        },
      ],
    };
    const ids = addTempoSync(p, "echo", delayDescriptor, NAMES);
    expect(ids).toEqual(["sync"]);
    const layers = p.gui.layers;
    expect(layers.length).toBe(3);
    expect(layers[2]).toMatchObject({
      type: "group",
      name: "Note value",
      children: [
        { type: "knob", param: "notevalue" },
        { type: "value", param: "notevalue" },
      ],
      bind: { visible: { param: "sync", equals: 1 } },
    });
    expect(layers[1].bind).toEqual({ visible: { param: "sync", equals: 0 } });
    expect(tempoCellPosition(p.gui, "time", 0)).toEqual([168, 60]);
    expect(tempoCellPosition(p.gui, "time", 1)).toEqual([280, 60]);
    expect(tempoCellPosition({ layers: [] }, "time", 1)).toEqual([
      (600 - 104) / 2 + 112,
      (400 - 124) / 2,
    ]);
  });

  it("shows only its note once the plug-in switches time and note value", async () => {
    const p = chainProject([["echo", "delay"]]);
    addTempoSync(p, "echo", delayDescriptor, { ...NAMES, time: "Echo time", note: "Echo note" });
    const h = await studioWith(p);
    const view = await h.mount(<TempoSyncBox block="echo" />);
    expect(view.container.textContent).toBe(
      "Tempo sync is on the plugin: Sync switches “Echo time” and “Echo note”.",
    );
    expect(view.container.querySelector("button")).toBeNull();
  });

  it("adds the controls from the button, and their cells to a layout", async () => {
    const p = chainProject([["echo", "delay"]]);
    p.gui = { size: [400, 300], layers: [] };
    const h = await studioWith(p);
    h.shell.script.set("gui_control_cell", (args) => [{ type: "knob", param: args.id }]);
    await h.mount(<TempoSyncBox block="echo" />);
    await act(async () =>
      fireEvent.click(screen.getByText("Add tempo sync to the plugin", { exact: false })),
    );
    const project = h.store.getState().project;
    expect(project?.parameters.map((c: { id: string }) => c.id)).toEqual([
      "time",
      "notevalue",
      "sync",
    ]);
    expect(
      project?.gui.layers.map((l: { x: number; children: { param: string }[] }) => [
        l.x,
        l.children[0]?.param,
      ]),
    ).toEqual([
      [148, "time"],
      [260, "notevalue"],
      [372, "sync"],
    ]);
    expect(screen.getByText(/Tempo sync is on the plugin/)).toBeTruthy();
  });
});

describe("drawing steps", () => {
  it("writes the cell under the pointer once per change, and nothing past the step count", async () => {
    const h = await inspect(
      chainProject([["lfo", "modulator", { kind: "steps", steps: 4 }]]),
      "lfo",
    );
    const grid = h.view.container.querySelector(".step-grid") as HTMLElement;
    grid.getBoundingClientRect = () =>
      ({
        left: 0,
        top: 0,
        width: 160,
        height: 100,
        right: 160,
        bottom: 100,
        x: 0,
        y: 0,
      }) as DOMRect;
    await act(async () => fireEvent.pointerDown(grid, { button: 0, clientX: 5, clientY: 0 }));
    // Cells are 10 px wide; the fifth one on is past the 4 steps in use.
    const moves: [number, number][] = [
      [6, 0],
      [15, 50],
      [25, 100],
      [45, 100],
      [75, 20],
    ];
    for (const [x, y] of moves)
      await act(async () => {
        window.dispatchEvent(new MouseEvent("pointermove", { clientX: x, clientY: y }));
      });
    window.dispatchEvent(new MouseEvent("pointerup"));
    expect(h.sent("set_node_param")).toEqual([
      { node: "lfo", param: "step1", value: 1 },
      { node: "lfo", param: "step2", value: 0.5 },
      { node: "lfo", param: "step3", value: 0 },
    ]);
    expect(h.node("lfo").params).toMatchObject({ step1: 1, step2: 0.5, step3: 0 });
    expect(h.node("lfo").params.step8).toBeUndefined();
  });
});

describe("what drives a setting and the sidechain", () => {
  it("disables a bound knob and links to its control on the Controls tab", async () => {
    const h = await inspect(
      chainProject([["g", "gain"]], {
        parameters: [{ id: "volume", name: "Volume", targets: [{ node: "g", param: "gain" }] }],
      }),
      "g",
    );
    expect(h.view.container.querySelector(".knob.disabled")).not.toBeNull();
    await act(async () => fireEvent.click(screen.getByText("Controlled by “Volume”")));
    expect(h.store.getState().selectedControl).toBe("volume");
    expect(h.store.getState().tab).toBe("controls");
  });

  it("cables a sidechain block into a compressor's sidechain input, making one when there is none", async () => {
    const h = await inspect(chainProject([["comp", "compressor"]]), "comp");
    await act(async () => fireEvent.click(screen.getByText("Listen to another track (sidechain)")));
    const project = h.store.getState().project;
    const side = project?.graph.nodes.find((n: { type: string }) => n.type === "sidechain");
    expect(side?.id).toBe("sidechain");
    expect(project?.graph.connections).toContain("sidechain -> comp.sc");
    expect(
      screen.getByText(
        "Listens to the sidechain: in your DAW, send another track to this plugin's sidechain.",
      ),
    ).toBeTruthy();
  });

  it("plays a kick into the sidechain unless told to stay silent, and remembers it", async () => {
    const p = chainProject([["comp", "compressor"]]);
    p.graph.nodes.splice(1, 0, { id: "sc", type: "sidechain" });
    const h = await inspect(p, "sc");
    expect(h.sent("transport")).toEqual([{ sidechain: true }]);
    await act(async () => fireEvent.click(screen.getByText("Silent")));
    expect(h.sent("transport")).toEqual([{ sidechain: true }, { sidechain: false }]);
    expect(localStorage.getItem("orvane.scKick")).toBe("0");
    cleanup();
    const again = await inspect(p, "sc");
    expect(again.sent("transport")).toEqual([{ sidechain: false }]);
  });
});
