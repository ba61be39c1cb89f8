import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { BackendApi } from "../bridge/api";
import { FakeShell } from "../bridge/shell";
import { chooseLanguage } from "../i18n/language";
import { createStudioStore } from "../store/studio";
import { answerBasics } from "../store/testing";
import { AppRoot } from "./AppRoot";
import { loadEditorScreen } from "./lazyEditor";
import { markPlatform, platformOf, shortcutLabel, type Platform } from "./platform";

const WINDOWS_UA = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
const MAC_UA = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15";
const LINUX_UA = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15";

const PROJECT = {
  product: { name: "Fuzz" },
  graph: { nodes: [], connections: [] },
  parameters: [],
};

async function page(options: { account?: unknown; platform?: Platform } = {}) {
  const shell = new FakeShell();
  answerBasics(shell, PROJECT);
  if (options.account !== undefined) shell.script.set("account_status", () => options.account);
  shell.script.set("list_projects", () => [
    { dir: "/p/fuzz", name: "Fuzz", description: "", modified: 0 },
  ]);
  shell.script.set("install_status", () => ({ engineOutdated: true }));
  shell.script.set("close_ready", () => null);
  const api = new BackendApi(shell);
  const store = createStudioStore(api);
  const platform = options.platform ?? "mac";
  await act(async () => {
    render(<AppRoot studio={{ store, api, shell, platform }} />);
  });
  return { shell, store, api };
}

// The editor's script, which the page loads once its first screen is up, is
// here from the start (lazyEditor.test.tsx shows the editor waiting for it).
beforeAll(async () => {
  await loadEditorScreen();
});

const pendingAccount = new Promise(() => undefined);

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(() => {
  cleanup();
  document.documentElement.className = "";
});

describe("platform", () => {
  it.each([
    [WINDOWS_UA, "windows", "Ctrl+Shift+Z", "Ctrl+,"],
    [LINUX_UA, "linux", "Ctrl+Shift+Z", "Ctrl+,"],
    [MAC_UA, "mac", "⇧⌘Z", "⌘,"],
  ])("%s", (ua, platform, redo, settings) => {
    const found = platformOf(ua);
    expect(found).toBe(platform);
    expect(shortcutLabel("⇧⌘Z", found)).toBe(redo);
    expect(shortcutLabel("⌘,", found)).toBe(settings);
    markPlatform(found);
    expect(document.documentElement.classList.contains("windows")).toBe(platform === "windows");
  });
});

describe("screen precedence", () => {
  it("shows the library while the account is not known", async () => {
    const shell = await page({ account: pendingAccount });
    expect(await screen.findByText("Fuzz")).toBeTruthy();
    expect(document.querySelector(".library")).not.toBeNull();
    expect(shell.store.getState().account).toBeNull();
  });

  it("shows the sign-in screen when signed out, even with a project open", async () => {
    const { store } = await page({
      account: { signedIn: false, email: null, offline: false, packsError: null },
    });
    expect(document.querySelector(".sign-in")).not.toBeNull();
    await act(() => store.getState().open("/p/fuzz"));
    expect(document.querySelector(".sign-in")).not.toBeNull();
    expect(document.querySelector(".editor")).toBeNull();
    expect(document.querySelector(".transport")).toBeNull();
  });

  it("opens a project from the library into the editor with the transport bar", async () => {
    await page();
    await act(async () => fireEvent.click(await screen.findByText("Fuzz")));
    expect(document.querySelector(".editor")).not.toBeNull();
    expect(document.querySelector(".transport .save-state")?.textContent).toBe("Saved");
    expect((document.querySelector(".title-input") as HTMLInputElement).value).toBe("Fuzz");
    expect(screen.getByTitle("Install again to update the plugin in your DAW")).toBeTruthy();
  });

  it("shows nothing before the application information", async () => {
    const shell = new FakeShell();
    shell.script.set("app_info", () => new Promise(() => undefined));
    shell.script.set("modules", () => []);
    const api = new BackendApi(shell);
    const store = createStudioStore(api);
    await act(async () => {
      render(<AppRoot studio={{ store, api, shell, platform: "mac" }} />);
    });
    expect(document.body.textContent).toBe("");
  });
});

async function editing(platform: Platform) {
  const h = await page({ platform });
  await act(() => h.store.getState().open("/p/fuzz"));
  return h;
}

describe("editor keys and tooltips", () => {
  it("writes Windows shortcuts and opens the settings with Ctrl+,", async () => {
    const { store } = await editing("windows");
    expect(screen.getByLabelText("Undo").getAttribute("title")).toBe("Undo Ctrl+Z");
    expect(screen.getByLabelText("Redo").getAttribute("title")).toBe("Redo Ctrl+Shift+Z");
    expect(screen.getByLabelText("Settings").getAttribute("title")).toBe("Settings (Ctrl+,)");
    const event = new KeyboardEvent("keydown", { key: ",", ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(store.getState().settingsOpen).toBe(true);
  });

  it("writes macOS glyphs and leaves Ctrl+, to the menu", async () => {
    const { store, shell } = await editing("mac");
    expect(screen.getByLabelText("Undo").getAttribute("title")).toBe("Undo ⌘Z");
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: ",", ctrlKey: true })));
    expect(store.getState().settingsOpen).toBe(false);
    act(() => shell.emit("open-settings", null));
    expect(store.getState().settingsOpen).toBe(true);
    act(() => shell.emit("open-about", null));
    expect(store.getState().aboutOpen).toBe(true);
  });

  it("undoes with Cmd+Z, redoes with Cmd+Shift+Z, and leaves the title field its own undo", async () => {
    const { store } = await editing("mac");
    const title = document.querySelector(".title-input") as HTMLInputElement;
    fireEvent.change(title, { target: { value: "Fuzzy" } });
    expect(store.getState().project?.product.name).toBe("Fuzzy");
    fireEvent.keyDown(title, { key: "z", metaKey: true });
    expect(store.getState().project?.product.name).toBe("Fuzzy");
    act(() => void fireEvent.keyDown(window, { key: "z", metaKey: true }));
    expect(store.getState().project?.product.name).toBe("Fuzz");
    act(() => void fireEvent.keyDown(window, { key: "Z", metaKey: true, shiftKey: true }));
    expect(store.getState().project?.product.name).toBe("Fuzzy");
  });

  it("switches tabs and goes back to the library", async () => {
    const { store, shell } = await editing("mac");
    fireEvent.click(screen.getByRole("tab", { name: /Look/ }));
    expect(store.getState().tab).toBe("look");
    expect(screen.getByRole("tab", { name: /Look/ }).className).toContain("active");
    await act(async () => fireEvent.click(screen.getByText(/My plugins/)));
    expect(document.querySelector(".library")).not.toBeNull();
    expect(shell.calls.some((c) => c.command === "transport")).toBe(true);
  });

  it("draws every screen again in a new language, the settings still open", async () => {
    const { store } = await editing("mac");
    act(() => store.getState().showSettings(true));
    act(() => store.getState().setLanguage("de"));
    expect(screen.getByRole("tab", { name: /Klang/ })).toBeTruthy();
    expect(document.querySelector(".settings-sheet")).not.toBeNull();
    expect(store.getState().project).not.toBeNull();
  });

  it("answers close-requested after writing the pending edit", async () => {
    const { store, shell } = await editing("mac");
    fireEvent.change(document.querySelector(".title-input") as HTMLElement, {
      target: { value: "Late" },
    });
    await act(async () => {
      shell.emit("close-requested", null);
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    const commands = shell.calls.map((c) => c.command);
    expect(commands.indexOf("save_project")).toBeGreaterThanOrEqual(0);
    expect(commands.indexOf("close_ready")).toBeGreaterThan(commands.indexOf("save_project"));
    expect(store.getState().saveState).toBe("saved");
  });
});
