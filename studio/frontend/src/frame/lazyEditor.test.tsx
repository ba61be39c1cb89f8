import { act, cleanup, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("./EditorScreen", () => ({ EditorScreen: () => <p>the editor</p> }));

afterEach(() => {
  cleanup();
  vi.resetModules();
});

const shown = (Screen: React.ComponentType) =>
  render(
    <Suspense fallback={<p>waiting</p>}>
      <Screen />
    </Suspense>,
  );

describe("the editor screen in a script of its own", () => {
  it("shows once its script is loaded when it is asked for first", async () => {
    const { EditorScreen } = await import("./lazyEditor");
    await act(async () => {
      shown(EditorScreen);
    });
    expect(await screen.findByText("the editor")).toBeTruthy();
  });

  it("shows at once, without waiting, when its script was loaded before", async () => {
    const { EditorScreen, loadEditorScreen } = await import("./lazyEditor");
    await loadEditorScreen();
    shown(EditorScreen);
    expect(screen.queryByText("waiting")).toBeNull();
    expect(screen.getByText("the editor")).toBeTruthy();
  });

  it("loads its script once", async () => {
    const { loadEditorScreen } = await import("./lazyEditor");
    const first = loadEditorScreen();
    expect(loadEditorScreen()).toBe(first);
    await first;
  });
});
