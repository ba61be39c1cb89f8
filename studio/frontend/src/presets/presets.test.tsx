import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Control, Json, Project } from "../model/types";
import { chainProject, studioWith } from "../sound/inspector/testing";
import { presetValue } from "./model";
import { PresetsTab } from "./PresetsTab";

afterEach(cleanup);

const CONTROLS: Control[] = [
  { id: "a", name: "A", min: 0, max: 10, default: 4, targets: [] },
  { id: "b", name: "B", labels: ["x", "y"], targets: [] },
];

async function tab(presets?: Json[]) {
  const project: Project = chainProject([], {
    parameters: CONTROLS,
    ...(presets ? { presets } : {}),
  });
  const studio = await studioWith(project);
  const view = await studio.mount(<PresetsTab />);
  const presetsNow = () => studio.store.getState().project?.presets as Json[] | undefined;
  /** The command the next save sends: update_project reloads the engine. */
  const saveCommand = async () => {
    studio.shell.calls.length = 0;
    await act(async () => {
      await studio.store.getState().saveNow();
    });
    return studio.shell.calls.find((c) => c.command.endsWith("_project"))?.command;
  };
  return { ...studio, view, presetsNow, saveCommand };
}

const click = async (element: Element) => {
  await act(async () => {
    fireEvent.click(element);
  });
};

describe("Presets tab", () => {
  it("captures the current sound under the first free name", async () => {
    const { shell, presetsNow } = await tab([
      { name: "New preset", values: {} },
      { name: "New preset 2", values: {} },
    ]);
    shell.script.set("get_params", () => ({ a: 7, b: 1 }));
    await click(screen.getByText(/New preset from the current sound/));
    expect(presetsNow()?.[2]).toEqual({ name: "New preset 3", values: { a: 7, b: 1 } });
    expect(screen.getByRole("option", { selected: true }).textContent).toContain("New preset 3");
  });

  it("adds nothing and says so when the sound cannot be read", async () => {
    const { shell, presetsNow, store } = await tab([{ name: "P", values: { a: 1 } }]);
    shell.script.set("get_params", () => {
      throw "audio unavailable";
    });
    const past = store.getState().past.length;
    await click(screen.getByText(/New preset from the current sound/));
    await click(screen.getByText("Update with the current sound"));
    expect(presetsNow()).toEqual([{ name: "P", values: { a: 1 } }]);
    expect(store.getState().past.length).toBe(past);
    expect(screen.getByRole("alert").textContent).toContain("audio unavailable");
  });

  it("duplicates next to a copy under the next number", async () => {
    const { presetsNow } = await tab([
      { name: "Warm", values: { a: 2 } },
      { name: "Warm 2", values: {} },
    ]);
    await click(screen.getByText("Duplicate"));
    expect(presetsNow()?.map((p) => p.name)).toEqual(["Warm", "Warm 3", "Warm 2"]);
    expect(presetsNow()?.[1].values).toEqual({ a: 2 });
  });

  it("deletes after asking, shows the one before, and drops the list with the last", async () => {
    const { shell, presetsNow, store } = await tab([
      { name: "One", values: {} },
      { name: "Two", values: {} },
    ]);
    await click(screen.getByText("Two"));
    shell.dialogAnswers.push(false);
    await click(screen.getByText("Delete"));
    expect(presetsNow()).toHaveLength(2);
    shell.dialogAnswers.push(true, true);
    await click(screen.getByText("Delete"));
    expect(shell.facilityCalls.at(-1)?.args).toMatchObject({ message: "Delete the preset “Two”?" });
    expect((screen.getByLabelText("Name") as HTMLInputElement).value).toBe("One");
    await click(screen.getByText("Delete"));
    expect(store.getState().project?.presets).toBeUndefined();
    screen.getByText("No presets yet");
  });

  it("reloads the engine for new starting values but not for a new name", async () => {
    const { presetsNow, saveCommand, store } = await tab([{ name: "P", values: { a: 9 } }]);
    await act(async () => {
      fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Bright" } });
    });
    expect(presetsNow()?.[0].name).toBe("Bright");
    expect(await saveCommand()).toBe("save_project");
    await click(screen.getByText("Use as the plugin's starting values"));
    const controls = store.getState().project?.parameters as Control[];
    expect(controls.map((c) => c.default)).toEqual([9, 0]);
    expect(await saveCommand()).toBe("update_project");
  });

  it("listens to every control's preset value and saves nothing", async () => {
    const { sent, store } = await tab([{ name: "P", values: { b: 1 } }]);
    const past = store.getState().past.length;
    await click(screen.getByText(/Listen/));
    expect(sent("set_param")).toEqual([
      { id: "a", value: 4 },
      { id: "b", value: 1 },
    ]);
    expect(store.getState().past.length).toBe(past);
  });

  it("stores a value turned on a face and sends it", async () => {
    const { presetsNow, sent } = await tab([{ name: "P", values: {} }]);
    expect(screen.getAllByTitle(/Not set in this preset/)).toHaveLength(2);
    await click(screen.getByRole("button", { name: "B" }));
    expect(presetsNow()?.[0].values).toEqual({ b: 1 });
    expect(screen.getAllByTitle(/Not set in this preset/)).toHaveLength(1);
    expect(sent("set_param")).toEqual([{ id: "b", value: 1 }]);
  });

  it.each([
    [{ values: { a: 3 } }, CONTROLS[0], 3],
    [{ values: {} }, CONTROLS[0], 4],
    [{}, { id: "c", min: -2, max: 2 }, -2],
  ])("reads the preset value of %j", (preset, control, value) => {
    expect(presetValue(preset, control as Control)).toBe(value);
  });
});
