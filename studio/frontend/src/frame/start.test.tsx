import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShell } from "../bridge/shell";
import { chooseLanguage } from "../i18n/language";
import { answerBasics } from "../store/testing";
import { startPage } from "./start";

const PROJECT = { product: { name: "Fuzz" }, graph: { nodes: [], connections: [] } };

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
});

describe("the page's start", () => {
  it("asks the info, the modules and the account while the language settles, then draws", async () => {
    const shell = new FakeShell();
    answerBasics(shell, PROJECT);
    shell.script.set("list_projects", () => []);
    shell.script.set("set_language", () => null);
    let answerLanguage: (code: string) => void = () => undefined;
    shell.script.set("system_language", () => new Promise((resolve) => (answerLanguage = resolve)));
    const root = document.body.appendChild(document.createElement("div"));
    let started: Promise<void> = Promise.resolve();
    await act(async () => {
      started = startPage(shell, root);
    });
    const asked = () => shell.calls.map((call) => call.command);
    expect(asked()).toEqual(
      expect.arrayContaining(["system_language", "app_info", "modules", "account_status"]),
    );
    expect(asked()).not.toContain("set_language");
    await act(async () => {
      answerLanguage("en");
      await started;
    });
    expect(root.querySelector(".app")).not.toBeNull();
  });
});
