import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendApi } from "../bridge/api";
import { FakeShell } from "../bridge/shell";
import type { Project } from "../model/types";
import { preferences } from "./preferences";
import { createStudioStore, PARAM_SPACING_MS, type StudioStore } from "./studio";
import { APP_INFO as INFO, answerBasics } from "./testing";

const baseProject = (): Project => ({
  product: { name: "Fuzz" },
  graph: {
    nodes: [
      { id: "in", type: "input" },
      { id: "out", type: "output" },
    ],
    connections: ["in -> out"],
  },
  parameters: [{ id: "drive", min: 0, max: 1 }],
  editor: { positions: { in: [0, 0], out: [230, 0] } },
});

interface Harness {
  shell: FakeShell;
  store: StudioStore;
  sent: (command: string) => Record<string, unknown>[];
}

function harness(project: Project = baseProject()): Harness {
  const shell = new FakeShell();
  answerBasics(shell, project);
  shell.script.set("get_params", () => ({ drive: 0.5 }));
  const store = createStudioStore(new BackendApi(shell));
  const sent = (command: string) =>
    shell.calls.filter((c) => c.command === command).map((c) => c.args);
  return { shell, store, sent };
}

async function opened(project?: Project): Promise<Harness> {
  const h = harness(project);
  await h.store.getState().open("/p/fuzz");
  h.shell.calls.length = 0;
  return h;
}

const rename = (name: string) => (p: Project) => {
  p.product.name = name;
};

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("history", () => {
  it("keeps the last 200 versions", async () => {
    const { store } = await opened();
    for (let n = 1; n <= 201; n++) store.getState().edit(rename(`v${n}`));
    const { past, project } = store.getState();
    expect(past).toHaveLength(200);
    expect(past[0]?.product.name).toBe("v1");
    expect(project?.product.name).toBe("v201");
  });

  it.each([
    ["999 ms apart merge", [999], 1],
    ["1000 ms apart do not", [1000], 2],
    ["a third 800 ms later still merges", [800, 800], 1],
    ["a pause of a second splits", [800, 1000], 2],
  ])("same key: %s", async (_, gaps, steps) => {
    const { store } = await opened();
    store.getState().edit(rename("a"), { coalesce: "name", live: true });
    for (const gap of gaps) {
      vi.advanceTimersByTime(gap);
      store.getState().edit(rename(`a${gap}`), { coalesce: "name", live: true });
    }
    expect(store.getState().past).toHaveLength(steps);
  });

  it("starts a new step after an undo and empties the redo list", async () => {
    const { store } = await opened();
    store.getState().edit(rename("a"), { coalesce: "name" });
    store.getState().edit(rename("ab"), { coalesce: "name" });
    store.getState().undo();
    expect(store.getState().future).toHaveLength(1);
    store.getState().edit(rename("x"), { coalesce: "name" });
    expect(store.getState().past).toHaveLength(1);
    expect(store.getState().future).toHaveLength(0);
    store.getState().undo();
    store.getState().redo();
    expect(store.getState().project?.product.name).toBe("x");
  });

  it("lets go of what an undo takes away, and keeps what stays", async () => {
    const { store } = await opened({
      ...baseProject(),
      gui: { layers: [{ type: "rect" }, { type: "label", param: "drive" }] },
    });
    store.getState().edit((p) => {
      p.graph.nodes.splice(1, 0, { id: "width", type: "width" });
      p.parameters.push({ id: "mix" });
      p.gui.layers.splice(1, 0, { type: "rect" });
    });
    store.setState({
      selectedNode: "width",
      selectedControl: "mix",
      selectedLayer: "$.gui.layers[1]",
      synthEditor: "width",
    });
    store.getState().undo();
    expect(store.getState()).toMatchObject({
      selectedNode: null,
      selectedControl: "drive",
      selectedLayer: null,
      synthEditor: null,
    });
    store.setState({ selectedNode: "out", selectedLayer: "$.gui.layers[0]" });
    store.getState().redo();
    expect(store.getState()).toMatchObject({
      selectedNode: "out",
      selectedLayer: "$.gui.layers[0]",
    });
  });

  it("drops a cable to a block the graph does not hold with the edit that wrote it", async () => {
    const { store } = await opened();
    store
      .getState()
      .edit((p) => void p.graph.connections.push("width -> out", { from: "in", to: "gone" }));
    expect(store.getState().project?.graph.connections).toEqual(["in -> out"]);
  });

  it.each([
    ["undo with empty past", (s: StudioStore) => s.getState().undo()],
    ["redo with empty future", (s: StudioStore) => s.getState().redo()],
  ])("%s changes nothing and saves nothing", async (_, act) => {
    const { store, shell } = await opened();
    const before = store.getState();
    act(store);
    expect(store.getState()).toBe(before);
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.calls).toEqual([]);
  });

  it("ignores edits without a project", async () => {
    const { store, shell } = harness();
    const before = store.getState();
    store.getState().edit(rename("x"));
    expect(store.getState()).toBe(before);
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.calls).toEqual([]);
  });

  it("keeps untouched sub-trees of a version shared", async () => {
    const { store } = await opened();
    const graph = store.getState().project?.graph;
    store.getState().edit(rename("b"));
    expect(store.getState().project?.graph).toBe(graph);
  });
});

describe("repairs after an edit", () => {
  it("removes a knob added without any control in the same edit", async () => {
    const { store } = await opened({ ...baseProject(), parameters: [], gui: { layers: [] } });
    store.getState().edit((p) => {
      p.gui.layers.push({ type: "knob", x: 0, y: 0 });
    });
    expect(store.getState().project?.gui.layers).toEqual([]);
  });

  it("removes the layers of a deleted control, then their emptied group, and its preset values", async () => {
    const { store } = await opened({
      ...baseProject(),
      gui: {
        layers: [
          {
            type: "group",
            children: [
              { type: "knob", param: "drive" },
              { type: "label", param: "drive" },
            ],
          },
        ],
      },
      presets: [{ name: "A", values: { drive: 1 } }],
    });
    store.getState().edit((p) => {
      p.parameters = [];
    });
    expect(store.getState().project?.gui.layers).toEqual([]);
    expect(store.getState().project?.presets[0].values).toEqual({});
    expect(store.getState().past[0]?.gui.layers[0].children).toHaveLength(2);
    expect(store.getState().past[0]?.presets[0].values).toEqual({ drive: 1 });
  });
});

describe("saving", () => {
  it.each([
    ["3 live and 1 plain edit", [true, true, true, false], "update_project"],
    ["only live edits", [true, true], "save_project"],
  ])("%s within 250 ms -> one %s", async (_, lives, command) => {
    const { store, sent, shell } = await opened();
    lives.forEach((live, n) => {
      store.getState().edit(rename(`n${n}`), { live });
      vi.advanceTimersByTime(50);
    });
    expect(store.getState().saveState).toBe("saving");
    await vi.advanceTimersByTimeAsync(250);
    const writes = shell.calls.filter((c) => c.command.endsWith("_project"));
    expect(writes.map((c) => c.command)).toEqual([command]);
    expect(JSON.parse(String(sent(command)[0]?.json)).product.name).toBe(`n${lives.length - 1}`);
    expect(store.getState().saveState).toBe("saved");
  });

  it("writes an edit made just before close into the closed folder", async () => {
    const { store, sent } = await opened();
    store.getState().edit(rename("late"), { live: true });
    vi.advanceTimersByTime(100);
    store.getState().close();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent("save_project")).toHaveLength(1);
    expect(sent("save_project")[0]?.dir).toBe("/p/fuzz");
    expect(sent("transport")).toEqual([{ play: false }]);
    expect(store.getState().project).toBeNull();
  });

  it("saveNow writes at once what is pending and nothing otherwise", async () => {
    const { store, shell, sent } = await opened();
    await store.getState().saveNow();
    expect(shell.calls).toEqual([]);
    store.getState().edit(rename("now"), { live: true });
    await store.getState().saveNow();
    expect(sent("save_project")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent("save_project")).toHaveLength(1);
  });

  it("reloads again after a failed reload, even when the next edits are live", async () => {
    const { store, shell, sent } = await opened();
    shell.script.set("update_project", () => {
      throw "disk full";
    });
    store.getState().edit(rename("a"));
    await vi.advanceTimersByTimeAsync(250);
    expect(store.getState()).toMatchObject({ saveState: "error", engineError: "disk full" });
    shell.script.set("update_project", () => null);
    store.getState().edit(rename("b"), { live: true });
    await vi.advanceTimersByTimeAsync(250);
    expect(sent("update_project")).toHaveLength(2);
    expect(sent("save_project")).toHaveLength(0);
    expect(store.getState()).toMatchObject({ saveState: "saved", engineError: null });
  });

  it("writes a repaired older project with a reload about 250 ms after opening", async () => {
    const project = baseProject();
    project.graph.nodes.splice(1, 0, { id: "fm", type: "fm", params: {} });
    const h = harness(project);
    h.shell.script.set("update_project", () => "graph.nodes[1]: refused");
    await h.store.getState().open("/p/old");
    expect(h.store.getState().project?.graph.nodes[1].type).toBe("synth");
    await vi.advanceTimersByTimeAsync(200);
    expect(h.sent("update_project")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(50);
    expect(h.sent("update_project")).toHaveLength(1);
    expect(JSON.parse(String(h.sent("update_project")[0]?.json)).graph.nodes[1].type).toBe("synth");
    expect(h.store.getState().engineError).toBe("graph.nodes[1]: refused");
  });

  it("opens a current project without writing it, positions filled in", async () => {
    const project = baseProject();
    delete project.editor;
    const h = harness(project);
    await h.store.getState().open("/p/new");
    // Laid out as "Tidy up" does, on its grid.
    expect(h.store.getState().project?.editor.positions.out).toEqual([264, 0]);
    expect(h.store.getState().selectedControl).toBe("drive");
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.sent("update_project")).toHaveLength(0);
    expect(h.store.getState().paramValues).toEqual({ drive: 0.5 });
  });

  it("lays a new long chain out in bands, and fills in only what is missing of a placed one", async () => {
    const chain = (ids: string[]): Project => ({
      ...baseProject(),
      graph: {
        nodes: ids.map((id, i) => ({
          id,
          type: i === 0 ? "input" : i === ids.length - 1 ? "output" : "gain",
        })),
        connections: ids.slice(1).map((id, i) => `${ids[i]} -> ${id}`),
      },
      editor: undefined,
    });
    const ids = ["in", "a", "b", "c", "d", "e", "f", "g", "h", "out"];
    const fresh = harness(chain(ids));
    await fresh.store.getState().open("/p/long");
    const rows = new Set(
      ids.map((id) => fresh.store.getState().project?.editor.positions[id][1] as number),
    );
    expect(rows.size).toBe(3);
    const placed = chain(["in", "a", "out"]);
    placed.editor = { positions: { in: [7, 9] } };
    const old = harness(placed);
    await old.store.getState().open("/p/placed");
    expect(old.store.getState().project?.editor.positions).toEqual({
      in: [7, 9],
      a: [230, 0],
      out: [460, 0],
    });
  });

  it("leaves the store as it was when the project text is bad", async () => {
    const h = harness();
    h.shell.script.set("open_project", () => ({ json: "{", error: null }));
    await expect(h.store.getState().open("/p/bad")).rejects.toThrow();
    expect(h.store.getState().dir).toBeNull();
  });
});

describe("boot", () => {
  it("reads defaults from a storage that throws and still starts", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const { store, sent } = harness();
    await store.getState().boot();
    expect(preferences.tempo()).toBe(104);
    expect(preferences.phrase()).toBe("chords");
    expect(preferences.snap()).toBe(true);
    expect(store.getState().info).toEqual(INFO);
    expect(sent("set_audio_device")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().account?.signedIn).toBe(true);
  });

  it("restores the stored output device once per page load", async () => {
    localStorage.setItem("orvane.audioDevice", "USB");
    const { store, shell, sent } = harness();
    shell.script.set("set_audio_device", () => {
      throw "USB is not connected";
    });
    await store.getState().boot();
    await store.getState().boot();
    expect(sent("set_audio_device")).toEqual([{ name: "USB" }]);
    expect(store.getState().info).toEqual(INFO);
  });

  it("asks the account state before the first screen is drawn", async () => {
    const { store, sent } = harness();
    let askedBeforeInfo: boolean | null = null;
    store.subscribe((state) => {
      if (state.info !== null && askedBeforeInfo === null)
        askedBeforeInfo = sent("account_status").length > 0;
    });
    await store.getState().boot();
    expect(askedBeforeInfo).toBe(true);
  });

  it("asks the info, the modules and the account at once when started early, for the frame's first boot", async () => {
    const { store, sent } = harness();
    store.getState().bootEarly();
    store.getState().bootEarly();
    expect(
      [sent("app_info"), sent("modules"), sent("account_status")].map((c) => c.length),
    ).toEqual([1, 1, 1]);
    await store.getState().boot();
    expect(store.getState().info).toEqual(INFO);
    expect(sent("app_info")).toHaveLength(1);
    // A frame drawn again (another language) boots again, as without the early start.
    await store.getState().boot();
    expect([sent("app_info"), sent("account_status")].map((c) => c.length)).toEqual([2, 2]);
  });

  it("stays empty when app_info fails, and takes the signed-out status when the account call fails", async () => {
    const { store, shell } = harness();
    shell.script.set("app_info", () => {
      throw "no";
    });
    await store.getState().boot();
    expect(store.getState().info).toBeNull();
    shell.script.set("account_status", () => {
      throw "offline";
    });
    await store.getState().loadAccount();
    expect(store.getState().account).toEqual({
      signedIn: false,
      email: null,
      offline: true,
      packsError: null,
    });
  });
});

describe("a control's value sent to the engine", () => {
  it("keeps one set_param per control on its way and sends the latest value when it answers", async () => {
    const { store, sent, shell } = await opened();
    const answers: (() => void)[] = [];
    shell.script.set("set_param", () => new Promise<null>((r) => answers.push(() => r(null))));
    const { setParamValue } = store.getState();
    setParamValue("drive", 0.1);
    setParamValue("drive", 0.2);
    setParamValue("drive", 0.3);
    setParamValue("mix", 1);
    // The screen follows every move at once.
    expect(store.getState().paramValues).toEqual({ drive: 0.3, mix: 1 });
    expect(sent("set_param")).toEqual([
      { id: "drive", value: 0.1 },
      { id: "mix", value: 1 },
    ]);
    await vi.advanceTimersByTimeAsync(PARAM_SPACING_MS);
    expect(sent("set_param")).toHaveLength(2);
    answers[0]?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent("set_param").slice(2)).toEqual([{ id: "drive", value: 0.3 }]);
    // A refused value does not hold the next one back.
    shell.script.set("set_param", () => Promise.reject("full"));
    answers[2]?.();
    await vi.advanceTimersByTimeAsync(PARAM_SPACING_MS);
    setParamValue("drive", 0.4);
    await vi.advanceTimersByTimeAsync(PARAM_SPACING_MS);
    setParamValue("drive", 0.5);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent("set_param").slice(3)).toEqual([
      { id: "drive", value: 0.4 },
      { id: "drive", value: 0.5 },
    ]);
  });

  it("sends a fast turn a few times a second and ends on its last value", async () => {
    const { store, sent, shell } = await opened();
    shell.script.set("set_param", () => Promise.resolve(null));
    const { setParamValue } = store.getState();
    // 60 moves, one every 10 ms, answered at once: a value goes at the first
    // move and then once a spacing, the newest one.
    for (let i = 1; i <= 60; i++) {
      setParamValue("drive", i / 100);
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(PARAM_SPACING_MS);
    const values = sent("set_param").map((a) => a.value);
    expect(values[0]).toBe(0.01);
    expect(values.at(-1)).toBe(0.6);
    expect(values.length).toBeLessThanOrEqual(1 + Math.ceil(600 / PARAM_SPACING_MS));
    expect(values.length).toBeGreaterThanOrEqual(Math.floor(600 / PARAM_SPACING_MS));
    // Each is newer than the last, and nothing more goes once the turn has stopped.
    expect([...values].sort((a, b) => Number(a) - Number(b))).toEqual(values);
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent("set_param")).toHaveLength(values.length);
    // A single step later on goes at once.
    setParamValue("drive", 0.7);
    expect(sent("set_param").at(-1)).toEqual({ id: "drive", value: 0.7 });
  });
});
