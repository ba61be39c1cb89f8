import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendApi } from "../bridge/api";
import { FakeShell } from "../bridge/shell";

// Fresh modules: the tables the test setup loaded belong to other copies.
async function freshPage() {
  vi.resetModules();
  const language = await import("./language");
  const { settleLanguage } = await import("./startup");
  const { createStudioStore } = await import("../store/studio");
  return { ...language, settleLanguage, createStudioStore };
}

function shellIn(system: string) {
  const shell = new FakeShell();
  shell.script.set("system_language", () => system);
  shell.script.set("set_language", () => null);
  return shell;
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.resetModules());

describe("language tables loaded when wanted", () => {
  it("loads no table for English, and the system language's alone before the page draws", async () => {
    const english = await freshPage();
    expect(await english.settleLanguage(new BackendApi(shellIn("en")))).toBe("en");
    expect(Object.keys(english.tables)).toEqual([]);
    const german = await freshPage();
    expect(await german.settleLanguage(new BackendApi(shellIn("de")))).toBe("de");
    expect(Object.keys(german.tables)).toEqual(["de"]);
    expect(german.translate("{n} days ago", { n: 3 })).toBe("vor 3 Tagen");
  });

  it("loads a stored choice's table too, and switches to a new language once its table is here", async () => {
    localStorage.setItem("orvane.lang", "it");
    const page = await freshPage();
    const shell = shellIn("de");
    const api = new BackendApi(shell);
    expect(await page.settleLanguage(api)).toBe("it");
    expect(page.translate("Undo")).toBe(page.tables.it?.Undo);
    const store = page.createStudioStore(api);
    store.getState().setLanguage("fr");
    await vi.waitFor(() => expect(store.getState().lang).toBe("fr"));
    expect(page.translate("Undo")).toBe(page.tables.fr?.Undo);
    expect(page.translate("Undo")).not.toBe("Undo");
    expect(shell.calls.filter((c) => c.command === "set_language").at(-1)?.args).toEqual({
      lang: "fr",
    });
  });
});
