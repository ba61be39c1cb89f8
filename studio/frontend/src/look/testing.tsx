// A Look tab on a fake back end for the page's tests: the project is open,
// "gui_load" answers when the test lets it, frames answer nothing.
import { act, render } from "@testing-library/react";
import { BackendApi } from "../bridge/api";
import { FakeShell } from "../bridge/shell";
import { StudioContext } from "../frame/context";
import type { Project } from "../model/types";
import { createStudioStore } from "../store/studio";
import { answerBasics } from "../store/testing";
import { LookTab } from "./LookTab";

export interface Held {
  resolve: () => void;
}

export async function lookTab(project: Project) {
  const shell = new FakeShell();
  answerBasics(shell, project);
  const held: (() => void)[] = [];
  let holding = false;
  const loads: Project[] = [];
  shell.script.set("gui_load", (args) => {
    loads.push(JSON.parse(String(args.json)) as Project);
    const answer = { error: null, size: [600, 400], boxes: [] };
    if (!holding) return answer;
    return new Promise((resolve) => held.push(() => resolve(answer)));
  });
  shell.script.set("gui_frame", () => new ArrayBuffer(0));
  const api = new BackendApi(shell);
  const store = createStudioStore(api);
  await act(() => store.getState().open("/p/look"));
  store.getState().setTab("look");
  await act(async () => {
    render(
      <StudioContext.Provider value={{ store, api, shell, platform: "mac" }}>
        <LookTab />
      </StudioContext.Provider>,
    );
  });
  return {
    shell,
    api,
    store,
    loads,
    hold: (on: boolean) => {
      holding = on;
    },
    /** Answers the oldest held "gui_load". */
    release: async () => {
      await act(async () => {
        held.shift()?.();
        await new Promise((r) => setTimeout(r, 0));
      });
    },
    gui: () => store.getState().project?.gui,
  };
}
