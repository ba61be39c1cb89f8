import { act, cleanup, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { CONTACT_EMAIL } from "../config/sites";
import { FACILITY } from "../bridge/shell";
import { MacExportCard } from "./MacExportCard";
import { DIR, click, deferred, exportStudio } from "./testing";
import { WindowsExportCard } from "./WindowsExportCard";

afterEach(cleanup);

async function macCard(name = "Fuzz", platform: "mac" | "linux" | "windows" = "mac") {
  const studio = await exportStudio(undefined, platform);
  const answer = deferred<string>();
  studio.shell.script.set("export_mac", () => answer.promise);
  const view = await studio.mount(<MacExportCard dir={DIR} name={name} disabled={false} />);
  const button = () => view.container.querySelector("button.save") as HTMLButtonElement;
  const progress = (stage: string, done = 0, total = 0, position = 0) =>
    act(async () => studio.shell.emit("mac-export", { stage, done, total, position }));
  return { ...studio, view, answer, button, progress };
}

describe("Mac export card", () => {
  it("proposes “Plugin (Mac).zip” for a name of blanks, as a zip", async () => {
    const { shell, button } = await macCard("   ");
    await click(button());
    expect(shell.facilityCalls).toEqual([
      {
        name: FACILITY.save,
        args: { defaultPath: "Plugin (Mac).zip", filters: [{ name: "Zip", extensions: ["zip"] }] },
      },
    ]);
    expect(shell.calls.some((c) => c.command === "export_mac")).toBe(false);
  });

  it("shows the progress in the button while it runs, then the saved path and its folder", async () => {
    const { shell, button, progress, answer, sent, view } = await macCard();
    await progress("signing");
    expect(button().textContent).toBe("Save for Mac…");
    shell.dialogAnswers.push("/Users/ann/Desktop/Fuzz (Mac).zip");
    await click(button());
    expect(sent("export_mac")).toEqual([{ dir: DIR, dest: "/Users/ann/Desktop/Fuzz (Mac).zip" }]);
    expect(button().textContent).toBe("Starting…");
    expect(button().disabled).toBe(true);
    await progress("uploading", 1, 3);
    expect(button().textContent).toBe("Sending your files… 33%");
    await progress("queued", 0, 0, 2);
    expect(button().textContent).toBe("In line: 2 ahead of you");
    await progress("notarizing");
    expect(button().textContent).toBe("Apple is checking it…");
    await act(async () => answer.resolve("/Users/ann/Desktop/Fuzz (Mac).zip"));
    expect(button().textContent).toBe("Save for Mac…");
    expect(view.container.querySelector(".hint.ok")?.textContent).toBe(
      "✓ ~/Desktop/Fuzz (Mac).zip",
    );
    await click(screen.getByRole("button", { name: "Show in Finder" }));
    expect(sent("show_folder")).toEqual([{ path: "/Users/ann/Desktop" }]);
  });

  it.each([
    ["offline", "No connection to Orvane. Check your internet and try again."],
    ["quota", `You have sent too many files this month. Write to ${CONTACT_EMAIL}.`],
    [
      "Your project holds a file the service cannot take.",
      "Your project holds a file the service cannot take.",
    ],
  ])(
    "shows the failure %j as %j, and keeps it when the dialog is cancelled",
    async (code, line) => {
      const { shell, button, answer, view } = await macCard();
      shell.dialogAnswers.push("/tmp/x.zip");
      await click(button());
      await act(async () => answer.reject(code));
      const failure = () => view.container.querySelector(".hint.failed")?.textContent;
      expect(failure()).toBe(line);
      expect(view.container.querySelector("button.reveal")).toBeNull();
      await click(button());
      expect(failure()).toBe(line);
    },
  );

  it("clears the last result when a new export starts", async () => {
    const { shell, button, view } = await macCard();
    shell.script.set("export_mac", () => "/tmp/a.zip");
    shell.dialogAnswers.push("/tmp/a.zip");
    await click(button());
    expect(view.container.querySelector(".hint.ok")).not.toBeNull();
    const second = deferred<string>();
    shell.script.set("export_mac", () => second.promise);
    shell.dialogAnswers.push("/tmp/b.zip");
    await click(button());
    expect(view.container.querySelector(".hint.ok")).toBeNull();
    expect(view.container.querySelector("button.reveal")).toBeNull();
  });

  it("names the file manager of the desktop it runs on", async () => {
    const { shell, button } = await macCard("Fuzz", "linux");
    shell.script.set("export_mac", () => "/home/ann/x.zip");
    shell.dialogAnswers.push("/home/ann/x.zip");
    await click(button());
    expect(screen.getByRole("button", { name: "Show in folder" })).toBeTruthy();
  });

  it("ends its subscription when it goes away", async () => {
    const { shell, view } = await macCard();
    view.unmount();
    expect(shell.unlistened).toBe(1);
  });
});

describe("Windows export card", () => {
  async function windowsCard(name: string, platform: "mac" | "windows" = "mac") {
    const studio = await exportStudio(undefined, platform);
    const view = await studio.mount(<WindowsExportCard dir={DIR} name={name} disabled={false} />);
    const button = () => view.container.querySelector("button.save") as HTMLButtonElement;
    return { ...studio, view, button };
  }

  it("saves “Plugin (Windows).zip” for an empty name and shows it in Explorer on Windows", async () => {
    const { shell, button, sent, view } = await windowsCard("", "windows");
    const answer = deferred<string>();
    shell.script.set("export_windows", () => answer.promise);
    shell.dialogAnswers.push("C:\\Users\\ann\\Plugin (Windows).zip");
    await click(button());
    expect(shell.facilityCalls[0]?.args).toMatchObject({ defaultPath: "Plugin (Windows).zip" });
    expect(button().textContent).toBe("Making it…");
    await act(async () => answer.resolve("C:\\Users\\ann\\Plugin (Windows).zip"));
    expect(view.container.querySelector(".hint.ok")?.textContent).toBe(
      "✓ C:\\Users\\ann\\Plugin (Windows).zip",
    );
    await click(screen.getByRole("button", { name: "Show in Explorer" }));
    expect(sent("show_folder")).toEqual([{ path: "C:\\Users\\ann" }]);
    expect(sent("export_windows")).toEqual([
      { dir: DIR, dest: "C:\\Users\\ann\\Plugin (Windows).zip" },
    ]);
  });

  it.each([
    ["signed_out", "Sign in to Orvane to make the Windows plugin."],
    ["busy", "busy"],
    [
      "the Windows plugin shell is missing from Orvane Studio",
      "the Windows plugin shell is missing from Orvane Studio",
    ],
  ])("words the failure %j as %j, beside the note on signing", async (code, line) => {
    const { shell, button, view } = await windowsCard("Fuzz");
    shell.script.set("export_windows", () => {
      throw code;
    });
    shell.dialogAnswers.push("/tmp/x.zip");
    await click(button());
    expect(view.container.querySelector(".hint.failed")?.textContent).toBe(line);
    expect(view.container.textContent).toContain(
      "Not signed yet: Windows may warn before installing it the first time.",
    );
  });

  it("does nothing when the dialog is cancelled", async () => {
    const { shell, button } = await windowsCard("Fuzz");
    await click(button());
    expect(shell.calls).toEqual([]);
  });
});
