import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Platform } from "../frame/platform";
import type { Json } from "../model/types";
import { ExportTab } from "./ExportTab";
import { FORMATS_KEY } from "./formats";
import { DIR, click, deferred, exportStudio, settle, statusOf } from "./testing";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

async function tab(
  options: {
    product?: Record<string, Json>;
    platform?: Platform;
    status?: unknown;
    engineError?: string | null;
  } = {},
) {
  const studio = await exportStudio(options.product, options.platform, options.engineError);
  const status = options.status ?? statusOf([]);
  studio.shell.script.set("install_status", () => status);
  const view = await studio.mount(<ExportTab />);
  const box = (name: RegExp) => screen.getByRole("checkbox", { name }) as HTMLInputElement;
  const installButton = () => view.container.querySelector("button.install") as HTMLButtonElement;
  const failure = () => view.container.querySelector(".install-card .hint.failed")?.textContent;
  return { ...studio, view, box, installButton, failure };
}

describe("Export tab: formats and install", () => {
  it("offers all three formats on macOS with the stored ones checked, and installs them in their order", async () => {
    localStorage.setItem(FORMATS_KEY, JSON.stringify(["clap", "au"]));
    const { box, installButton, shell, sent } = await tab();
    expect(screen.getAllByRole("checkbox").length).toBe(4);
    expect([box(/Audio Unit/).checked, box(/VST3/).checked, box(/CLAP/).checked]).toEqual([
      true,
      false,
      true,
    ]);
    shell.script.set("install_plugin", () => statusOf(["clap", "au"]));
    await click(installButton());
    expect(sent("install_plugin")).toEqual([{ dir: DIR, formats: ["clap", "au"], live: true }]);
  });

  it.each(["[clap", "[]"])("checks every format when the stored value is %s", async (stored) => {
    localStorage.setItem(FORMATS_KEY, stored);
    const { box } = await tab();
    expect([box(/Audio Unit/), box(/VST3/), box(/CLAP/)].every((b) => b.checked)).toBe(true);
  });

  it("disables the install with no format chosen, and stores the choice", async () => {
    const { box, installButton } = await tab();
    for (const name of [/Audio Unit/, /VST3/, /CLAP/]) await click(box(name));
    expect(installButton().disabled).toBe(true);
    expect(localStorage.getItem(FORMATS_KEY)).toBe("[]");
    await click(box(/VST3/));
    expect(installButton().disabled).toBe(false);
    expect(localStorage.getItem(FORMATS_KEY)).toBe('["vst3"]');
  });

  it.each([
    ["linux", ["CLAP"], "Puts your plugin on this computer, ready to load on any track."],
    ["windows", ["VST3", "CLAP"], "Puts your plugin on this PC, ready to load on any track."],
  ] as const)("offers on %s only %j", async (platform, names, line) => {
    const { view } = await tab({ platform });
    const offered = [...view.container.querySelectorAll(".export-choice[data-format] b")];
    expect(offered.map((b) => b.textContent)).toEqual(names);
    expect(screen.getByText(line)).toBeTruthy();
  });

  it("shows “Installing…” while it runs, then the Installed card with the paths under ~", async () => {
    const { installButton, shell, view } = await tab({ platform: "linux" });
    const answer = deferred<unknown>();
    shell.script.set("install_plugin", () => answer.promise);
    expect(installButton().textContent).toBe("Install in my DAW");
    await click(installButton());
    expect(installButton().textContent).toBe("Installing…");
    expect(installButton().disabled).toBe(true);
    await act(async () => answer.resolve(statusOf(["clap"], { liveLink: true })));
    expect(installButton().textContent).toBe("Install again");
    const card = view.container.querySelector(".installed-card") as HTMLElement;
    expect(within(card).getByRole("heading").textContent).toBe("✓ Installed");
    expect(card.querySelector(".bundles")?.textContent).toBe("CLAP: ~/.clap/Fuzz.clap");
    expect(card.textContent).toContain("Look for “Fuzz” by Ann among the audio effects.");
    expect(card.textContent).toContain(
      "● Live updates are on: the plugin in your DAW follows this project.",
    );
    expect(card.textContent).toContain("quit and reopen it to use the new version.");
  });

  it("keeps the status and says why when the install fails", async () => {
    const { installButton, shell, view, failure } = await tab({ status: statusOf(["vst3"]) });
    shell.script.set("install_plugin", () => {
      throw "in_use";
    });
    await click(installButton());
    expect(failure()).toBe(
      "The plugin is open in your DAW: close it there (or quit the DAW), then try again.",
    );
    expect(view.container.querySelector(".installed-card h3")?.textContent).toBe("Installed");
    shell.script.set("install_plugin", () => {
      throw "cannot write /home/ann/.vst3: Permission denied";
    });
    await click(installButton());
    expect(failure()).toBe("cannot write /home/ann/.vst3: Permission denied");
  });

  it("shows a failed status as the error line, with the cards of a plug-in not installed", async () => {
    const studio = await exportStudio();
    studio.shell.script.set("install_status", () => {
      throw "project.json: No such file or directory";
    });
    const view = await studio.mount(<ExportTab />);
    expect(view.container.querySelector(".hint.failed")?.textContent).toBe(
      "project.json: No such file or directory",
    );
    expect(view.container.querySelector(".installed-card")).toBeNull();
    expect(view.container.querySelector("button.install")?.textContent).toBe("Install in my DAW");
  });
});

describe("Export tab: live updates", () => {
  it("sends nothing before the first install, and the next install passes the flag", async () => {
    const { box, installButton, shell, sent } = await tab();
    await click(box(/Live updates/));
    expect(box(/Live updates/).checked).toBe(false);
    expect(sent("set_live_link")).toEqual([]);
    shell.script.set("install_plugin", () => statusOf(["clap"]));
    await click(installButton());
    expect(sent("install_plugin")[0]?.live).toBe(false);
  });

  it("takes the installed plug-in's link state when the tab opens", async () => {
    const { box } = await tab({ status: statusOf(["clap"], { liveLink: false }) });
    expect(box(/Live updates/).checked).toBe(false);
  });

  it("switches the link of an installed plug-in and keeps the answer", async () => {
    const { box, shell, sent, view } = await tab({
      status: statusOf(["clap"], { liveLink: true }),
    });
    shell.script.set("set_live_link", () => statusOf(["clap"], { liveLink: false }));
    await click(box(/Live updates/));
    expect(sent("set_live_link")).toEqual([{ dir: DIR, on: false }]);
    expect(box(/Live updates/).checked).toBe(false);
    expect(view.container.textContent).not.toContain("Live updates are on");
  });

  it("puts the box back and says why when the link cannot be switched", async () => {
    const { box, shell, failure, view } = await tab({
      status: statusOf(["clap"], { liveLink: true }),
    });
    shell.script.set("set_live_link", () => {
      throw "cannot write the live-link file: Permission denied";
    });
    await click(box(/Live updates/));
    expect(box(/Live updates/).checked).toBe(true);
    expect(failure()).toBe("cannot write the live-link file: Permission denied");
    expect(view.container.textContent).toContain("Live updates are on");
    shell.script.set("set_live_link", () => statusOf(["clap"], { liveLink: false }));
    await click(box(/Live updates/));
    expect(box(/Live updates/).checked).toBe(false);
    expect(failure()).toBeUndefined();
  });
});

describe("Export tab: removal and notes", () => {
  it("removes the plug-in only when the question is answered yes", async () => {
    const { shell, sent, view } = await tab({ status: statusOf(["au", "vst3"]) });
    shell.script.set("uninstall_plugin", () => statusOf([]));
    const remove = () => view.container.querySelector("button.remove") as HTMLButtonElement;
    shell.dialogAnswers.push(false);
    await click(remove());
    expect(sent("uninstall_plugin")).toEqual([]);
    expect(shell.facilityCalls.at(-1)?.args).toMatchObject({
      message: "Remove “Fuzz” from your DAW?",
      kind: "warning",
    });
    shell.dialogAnswers.push(true);
    await click(remove());
    expect(sent("uninstall_plugin")).toEqual([{ dir: DIR }]);
    expect(view.container.querySelector(".installed-card")).toBeNull();
    expect(view.container.querySelector("button.remove")).toBeNull();
    expect(view.container.querySelector("button.install")?.textContent).toBe("Install in my DAW");
  });

  it("asks to install again after a rename, but not for a trailing blank", async () => {
    const { view, store } = await tab({ status: statusOf(["clap"]) });
    const note = () => view.container.querySelector(".note.renamed");
    expect(note()).toBeNull();
    const name = screen.getByRole("textbox", { name: "Plugin name" });
    await act(async () => {
      fireEvent.change(name, { target: { value: "Fuzz " } });
    });
    expect(note()).toBeNull();
    await act(async () => {
      fireEvent.change(name, { target: { value: "Fuzz Two" } });
    });
    expect(note()?.textContent).toBe(
      "You changed the name, brand or version: install again to update it in your DAW.",
    );
    expect((store.getState().project?.product as Record<string, Json>).name).toBe("Fuzz Two");
  });

  it("compares an absent version as 1.0.0 and shows it so", async () => {
    const { view } = await tab({
      product: { name: "Fuzz", vendor: "Ann" },
      status: statusOf(["clap"]),
    });
    expect((screen.getByRole("textbox", { name: "Version" }) as HTMLInputElement).value).toBe(
      "1.0.0",
    );
    expect(view.container.querySelector(".note.renamed")).toBeNull();
  });

  it("edits the product fields live, one undo step per field", async () => {
    const { store, shell } = await tab();
    const field = (name: string) => screen.getByRole("textbox", { name });
    // The keys come within a second of each other, however slow the machine running the test.
    const clock = vi.spyOn(Date, "now").mockReturnValue(Date.now());
    for (const text of ["A", "Al", "Ali"])
      await act(async () => {
        fireEvent.change(field("Brand"), { target: { value: text } });
      });
    await act(async () => {
      fireEvent.change(field("Description"), { target: { value: "Loud" } });
    });
    clock.mockRestore();
    const product = () => store.getState().project?.product as Record<string, Json>;
    expect(product()).toMatchObject({ vendor: "Ali", description: "Loud" });
    expect(store.getState().past.length).toBe(2);
    await act(async () => {
      await store.getState().saveNow();
    });
    expect(shell.calls.some((c) => c.command === "update_project")).toBe(false);
    store.getState().undo();
    expect(product().description).toBeUndefined();
    expect(product().vendor).toBe("Ali");
  });

  it("tells of an older engine in the installed copy", async () => {
    const { view } = await tab({ status: statusOf(["clap"], { engineOutdated: true }) });
    expect(view.container.querySelector(".note.outdated")?.textContent).toMatch(
      /^● The installed plugin runs an older version of the Orvane engine/,
    );
  });

  it("holds the install back while the engine refuses the project, with a way to the Sound tab", async () => {
    const { view, store, installButton } = await tab({ engineError: "$.graph: bad" });
    expect(installButton().disabled).toBe(true);
    const saves = view.container.querySelectorAll<HTMLButtonElement>("button.save");
    expect([...saves].every((b) => b.disabled)).toBe(true);
    const note = view.container.querySelector(".note.engine") as HTMLElement;
    expect(note.textContent).toBe("Fix the problem in the Sound or Controls tab first. Sound");
    await click(within(note).getByRole("button", { name: "Sound" }));
    expect(store.getState().tab).toBe("sound");
  });

  it("puts the Mac card first on macOS and the Windows card first on Windows", async () => {
    const order = async (platform: Platform) => {
      const { view } = await tab({ platform });
      const cards = [...view.container.querySelectorAll(".mac-export, .windows-export")];
      cleanup();
      return cards.map((card) => card.className.split(" ")[1]);
    };
    expect(await order("mac")).toEqual(["mac-export", "windows-export"]);
    expect(await order("windows")).toEqual(["windows-export", "mac-export"]);
  });

  it("shows nothing without an open project", async () => {
    const studio = await exportStudio();
    studio.store.getState().close();
    const view = await studio.mount(<ExportTab />);
    await settle();
    expect(view.container.innerHTML).toBe("");
  });
});
