import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useServices } from "../../frame/context";
import { AssetField } from "./AssetField";
import { useMeterValue } from "./poll";
import { setBlockSetting } from "./setting";
import { chainProject, MODULES, studioWith } from "./testing";

const setting = (type: string, name: string) => {
  const found = MODULES.find((m) => m.type === type)?.params.find((p) => p.name === name);
  if (!found) throw new Error(`${type}.${name}`);
  return found;
};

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

const project = () =>
  chainProject([
    ["gain", "gain"],
    ["comp", "compressor"],
  ]);

describe("setBlockSetting", () => {
  it("stores what the engine took live: one undo step per turn, saved without reload", async () => {
    const h = await studioWith(project());
    const gain = setting("gain", "gain");
    const services = { api: h.api, store: h.store };
    for (const value of [1.23456, 2, 3]) {
      await setBlockSetting(services, "gain", gain, value);
      vi.advanceTimersByTime(200);
    }
    expect(h.node("gain").params).toEqual({ gain: 3 });
    expect(h.store.getState().past.length).toBe(1);
    // A pause of a second ends the step.
    vi.advanceTimersByTime(1000);
    await setBlockSetting(services, "gain", gain, 4);
    expect(h.store.getState().past.length).toBe(2);
    await vi.runAllTimersAsync();
    expect(h.sent("set_node_param")).toEqual(
      [1.23456, 2, 3, 4].map((value) => ({ node: "gain", param: "gain", value })),
    );
    expect(h.sent("update_project")).toEqual([]);
    // One save 250 ms after each turn.
    const saved = h.sent("save_project");
    expect(saved.length).toBe(2);
    expect(JSON.parse(String(saved[0]?.json)).graph.nodes[1].params).toEqual({ gain: 3 });
    expect(JSON.parse(String(saved[1]?.json)).graph.nodes[1].params).toEqual({ gain: 4 });
  });

  it.each([
    ["refused by the engine", () => false],
    [
      "failing (no audio output)",
      () => {
        throw "audio unavailable";
      },
    ],
  ])("stores a change %s in a plain edit that reloads the engine", async (_, answer) => {
    const h = await studioWith(project());
    h.shell.script.set("set_node_param", answer);
    await setBlockSetting(
      { api: h.api, store: h.store },
      "gain",
      setting("gain", "gain"),
      -6.00049,
    );
    expect(h.node("gain").params).toEqual({ gain: -6 });
    await vi.runAllTimersAsync();
    expect(h.sent("save_project")).toEqual([]);
    const updated = h.sent("update_project");
    expect(updated.length).toBe(1);
    expect(JSON.parse(String(updated[0]?.json)).graph.nodes[1].params.gain).toBe(-6);
  });

  it("keeps one change of a setting on its way: a drag sends its latest value, in order", async () => {
    const h = await studioWith(project());
    const answers: ((live: boolean) => void)[] = [];
    h.shell.script.set("set_node_param", () => new Promise((resolve) => answers.push(resolve)));
    const services = { api: h.api, store: h.store };
    const gain = setting("gain", "gain");
    const done: number[] = [];
    const turn = (value: number) =>
      void setBlockSetting(services, "gain", gain, value).then(() => done.push(value));
    // Another setting is not held back by this one.
    turn(1);
    turn(2);
    turn(3);
    void setBlockSetting(services, "comp", setting("compressor", "ratio"), 8);
    await vi.waitFor(() => expect(answers.length).toBe(2));
    expect(h.sent("set_node_param").map((a) => a.value)).toEqual([1, 8]);
    answers[0]?.(true);
    await vi.waitFor(() => expect(answers.length).toBe(3));
    // 2 was replaced by 3 while 1 was on its way, and is never sent.
    expect(h.sent("set_node_param").map((a) => a.value)).toEqual([1, 8, 3]);
    expect(h.node("gain").params).toEqual({ gain: 1 });
    expect(done).toEqual([1]);
    answers[2]?.(true);
    await vi.waitFor(() => expect(done).toEqual([1, 2, 3]));
    expect(h.node("gain").params).toEqual({ gain: 3 });
    // Nothing is on its way any more: the next change goes at once.
    turn(4);
    await vi.waitFor(() => expect(answers.length).toBe(4));
    expect(h.sent("set_node_param").at(-1)).toEqual({ node: "gain", param: "gain", value: 4 });
  });

  it("stores a choice by its name and sends its index", async () => {
    const h = await studioWith(project());
    const mode = setting("compressor", "mode");
    await setBlockSetting({ api: h.api, store: h.store }, "comp", mode, 2.4);
    expect(h.node("comp").params).toEqual({ mode: "gate" });
    expect(h.sent("set_node_param")).toEqual([{ node: "comp", param: "mode", value: 2.4 }]);
    await setBlockSetting({ api: h.api, store: h.store }, "comp", mode, 9);
    expect(h.node("comp").params.mode).toBe("transient");
  });
});

function Meter({ name }: { name: string }) {
  const { api } = useServices();
  const value = useMeterValue(api, name, 50);
  return <span data-testid="meter">{value}</span>;
}

describe("polls", () => {
  it("skip ticks while an answer is held back and keep the last value on failure", async () => {
    const h = await studioWith(project());
    let release: (v: unknown) => void = () => undefined;
    h.shell.script.set("meters", () => new Promise((resolve) => (release = resolve)));
    await h.mount(<Meter name="comp.gr" />);
    await act(async () => vi.advanceTimersByTime(50));
    expect(h.sent("meters")).toEqual([{ names: ["comp.gr"] }]);
    await act(async () => vi.advanceTimersByTime(500));
    expect(h.sent("meters").length).toBe(1);
    await act(async () => release({ values: [4.5] }));
    expect(screen.getByTestId("meter").textContent).toBe("4.5");
    h.shell.script.set("meters", () => {
      throw "audio unavailable";
    });
    await act(async () => vi.advanceTimersByTime(50));
    expect(h.sent("meters").length).toBe(2);
    expect(screen.getByTestId("meter").textContent).toBe("4.5");
  });
});

describe("file fields", () => {
  it("shows a failed import under the field and keeps the file", async () => {
    const h = await studioWith(chainProject([["amp", "amp", { source: "captured" }]], {}));
    h.store.getState().edit((p) => {
      p.graph.nodes[1].data = { nam: "assets/old.nam" };
    });
    h.shell.dialogAnswers.push("/home/me/new.nam");
    h.shell.script.set("import_asset", () => {
      throw "new.nam: permission denied";
    });
    const view = await h.mount(
      <AssetField node={h.node("amp")} field="nam" label="Amp capture" kind="capture" />,
    );
    expect(view.container.querySelector(".file-name")?.textContent).toBe("old.nam");
    await act(async () => fireEvent.click(screen.getByText("Replace…")));
    expect(h.shell.facilityCalls[0]?.args).toMatchObject({
      multiple: false,
      directory: false,
      filters: [{ name: "Amp captures", extensions: ["nam"] }],
    });
    expect(h.sent("import_asset")).toEqual([{ dir: "/p/test", source: "/home/me/new.nam" }]);
    expect(view.container.querySelector(".hint.error")?.textContent).toBe(
      "new.nam: permission denied",
    );
    expect(h.node("amp").data).toEqual({ nam: "assets/old.nam" });
  });

  it("stores the imported path, and does nothing when the dialog is cancelled", async () => {
    const h = await studioWith(chainProject([["amp", "amp"]]));
    h.shell.script.set("import_asset", () => "assets/room-2.wav");
    const view = await h.mount(
      <AssetField node={h.node("amp")} field="cab" label="Cabinet" kind="audio" />,
    );
    await act(async () => fireEvent.click(screen.getByText("Choose…")));
    expect(h.sent("import_asset")).toEqual([]);
    h.shell.dialogAnswers.push("/x/room.wav");
    await act(async () => fireEvent.click(screen.getByText("Choose…")));
    expect(h.node("amp").data).toEqual({ cab: "assets/room-2.wav" });
    expect(view.container.querySelector(".hint.error")).toBeNull();
  });
});
