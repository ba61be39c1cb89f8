// A screen drawn on its own for a test, inside the page's context, over a
// scripted fake shell.
import { act, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { BackendApi } from "../bridge/api";
import type { FakeShell } from "../bridge/shell";
import { createStudioStore, type StudioStore } from "../store/studio";
import { StudioContext } from "./context";

export async function renderScreen(
  shell: FakeShell,
  screen: ReactElement,
  prepare: (store: StudioStore) => void = () => undefined,
) {
  const api = new BackendApi(shell);
  const store = createStudioStore(api);
  prepare(store);
  await act(async () => {
    render(
      <StudioContext.Provider value={{ store, api, shell, platform: "linux" }}>
        {screen}
      </StudioContext.Provider>,
    );
  });
  /** The arguments of every call of `command`, in order. */
  const sent = (command: string) =>
    shell.calls.filter((c) => c.command === command).map((c) => c.args);
  return { store, api, sent };
}
