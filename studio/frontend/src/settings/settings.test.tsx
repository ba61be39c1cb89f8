import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, type Script } from "../bridge/shell";
import { renderScreen } from "../frame/testing";
import { chooseLanguage } from "../i18n/language";
import { APP_INFO, SIGNED_IN } from "../store/testing";
import { formatCacheSize, initials } from "./format";
import { activeSection, SettingsSheet } from "./SettingsSheet";

const SIGNED_OUT = { signedIn: false, email: null, offline: false, packsError: null };

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(cleanup);

describe("sizes and initials", () => {
  it.each([
    [0, "0 kB"],
    [950_000, "950 kB"],
    [999_999, "1,000 kB"],
    [1_000_000, "1 MB"],
    [2_540_000, "2.5 MB"],
    [1_234_567_890, "1,234.6 MB"],
  ])("%i bytes", (bytes, text) => {
    expect(formatCacheSize(bytes, "en")).toBe(text);
  });

  it("writes the size the German way", () => {
    expect(formatCacheSize(2_540_000, "de")).toBe("2,5 MB");
  });

  it.each([
    ["Ada Lovelace", "ada@example.com", "AL"],
    ["  ada  ", "x@y", "A"],
    ["Jean-Luc Picard Third", null, "JL"],
    [null, "ada.lovelace@example.com", "AL"],
    ["   ", "zoë_ray@example.com", "ZR"],
    [null, null, "?"],
    ["", "@@", "?"],
  ])("%s / %s", (name, email, letters) => {
    expect(initials(name, email)).toBe(letters);
  });
});

describe("the section in view", () => {
  const tops = [
    { id: "general", top: 0 },
    { id: "audio", top: 400 },
    { id: "files", top: 900 },
  ];
  it.each([
    [0, "general"],
    [279, "general"],
    [280, "audio"],
    [779, "audio"],
    [780, "files"],
    // Scrolled to the end: the last, though its top is still far below.
    [596, "files"],
  ])("scrolled to %i", (scrollTop, id) => {
    const end = scrollTop === 596 ? 1200 : 5000;
    expect(activeSection(tops, scrollTop, 600, end)).toBe(id);
  });
});

async function sheet(scripts: Record<string, Script> = {}, account: unknown = SIGNED_OUT) {
  const shell = new FakeShell();
  shell.script.set("account_status", () => account);
  shell.script.set("audio_devices", () => ({
    default: "Speakers",
    devices: ["Speakers", "Studio"],
  }));
  shell.script.set("cache_size", () => 2_540_000);
  shell.script.set("midi_inputs", () => []);
  shell.script.set("set_audio_device", ({ name }) => name ?? "Speakers");
  shell.script.set("set_language", () => null);
  for (const [command, script] of Object.entries(scripts)) shell.script.set(command, script);
  const screenOf = await renderScreen(shell, <SettingsSheet />, (store) =>
    store.setState({ info: APP_INFO, settingsOpen: true, account: account as never }),
  );
  return { shell, ...screenOf };
}

const railItems = () =>
  Array.from(document.querySelectorAll(".rail-item")).map((b) => [b.textContent, b.className]);

describe("the settings sheet", () => {
  it("shows no account while signed out, and asks for everything it shows on opening", async () => {
    const { sent } = await sheet();
    expect(railItems()).toEqual([
      ["General", "rail-item on"],
      ["Audio", "rail-item"],
      ["Files", "rail-item"],
    ]);
    expect(sent("account_status")).toEqual([{ refresh: true }]);
    expect(screen.getByText("Version 1.0.1")).toBeTruthy();
    expect(screen.getByText("Downloaded fonts and plugin pictures: 2.5 MB")).toBeTruthy();
    expect(screen.getByText("None connected")).toBeTruthy();
    expect(screen.getByText(/Sample rate: 48000 Hz/)).toBeTruthy();
  });

  it("scrolls to the section the store names, 120 ms after it was named", async () => {
    vi.useFakeTimers();
    const scrolled: unknown[] = [];
    // jsdom lays nothing out and has no scrolling of its own.
    Object.defineProperty(HTMLElement.prototype, "scrollTo", {
      configurable: true,
      value: (options: unknown) => void scrolled.push(options),
    });
    const { store } = await sheet();
    act(() => store.getState().showSettings(true, "files"));
    act(() => void vi.advanceTimersByTime(119));
    expect(scrolled).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(scrolled).toEqual([{ top: 0, behavior: "smooth" }]);
    fireEvent.click(screen.getByRole("button", { name: "Audio" }));
    expect(scrolled).toHaveLength(2);
    delete (HTMLElement.prototype as { scrollTo?: unknown }).scrollTo;
    vi.useRealTimers();
  });

  it("closes on Escape and on the backdrop, not on the sheet", async () => {
    const { store } = await sheet();
    fireEvent.pointerDown(document.querySelector(".sheet")!);
    expect(store.getState().settingsOpen).toBe(true);
    fireEvent.pointerDown(document.querySelector(".sheet-back")!);
    expect(store.getState().settingsOpen).toBe(false);
    store.setState({ settingsOpen: true });
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(store.getState().settingsOpen).toBe(false);
  });

  it("opens the about box from the rail's foot, which Escape closes alone", async () => {
    const { store } = await sheet();
    fireEvent.click(screen.getByTitle("About Orvane Studio"));
    expect(store.getState().aboutOpen).toBe(true);
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(store.getState().settingsOpen).toBe(true);
  });

  it("asks the size again after clearing, and shows what is left when clearing failed", async () => {
    let size = 2_540_000;
    const { sent } = await sheet({
      cache_size: () => size,
      clear_cache: () => {
        size = 120_000;
        throw "Permission denied";
      },
    });
    await act(async () => void fireEvent.click(screen.getByText("Clear")));
    expect(sent("clear_cache")).toHaveLength(1);
    expect(sent("cache_size")).toHaveLength(2);
    expect(screen.getByText("Downloaded fonts and plugin pictures: 120 kB")).toBeTruthy();
  });

  it("disables Clear while the size is unknown or nothing is kept", async () => {
    await sheet({ cache_size: () => 0 });
    expect((screen.getByText("Clear") as HTMLButtonElement).disabled).toBe(true);
    cleanup();
    await sheet({
      cache_size: () => {
        throw "no cache folder";
      },
    });
    expect(screen.getByText("Downloaded fonts and plugin pictures: …")).toBeTruthy();
    expect((screen.getByText("Clear") as HTMLButtonElement).disabled).toBe(true);
  });

  it("switches the output and keeps the choice", async () => {
    const { sent } = await sheet();
    const list = screen.getByRole("radiogroup", { name: "Output" });
    expect(
      within(list)
        .getAllByRole("radio")
        .map((r) => r.textContent),
    ).toEqual(["System default (Speakers)", "Speakers", "Studio"]);
    await act(async () => void fireEvent.click(within(list).getByText("Studio")));
    expect(sent("set_audio_device")).toEqual([{ name: "Studio" }]);
    expect(localStorage.getItem("orvane.audioDevice")).toBe("Studio");
    expect(within(list).getByText("Studio").className).toBe("dev on");
  });

  it("brings the old choice back when the device went away", async () => {
    localStorage.setItem("orvane.audioDevice", "Speakers");
    await sheet({
      set_audio_device: ({ name }) => {
        throw `${String(name)} is not connected`;
      },
    });
    await act(async () => void fireEvent.click(screen.getByRole("radio", { name: "Studio" })));
    expect(screen.getByText("Could not switch the output: Studio is not connected")).toBeTruthy();
    expect(screen.getByRole("radio", { name: "Speakers" }).className).toBe("dev on");
    expect(localStorage.getItem("orvane.audioDevice")).toBe("Speakers");
  });

  it("keeps a stored device that is not connected as the chosen extra entry", async () => {
    localStorage.setItem("orvane.audioDevice", "Old Interface");
    await sheet();
    const radios = screen.getAllByRole("radio");
    expect(radios.map((r) => r.textContent)).toEqual([
      "System default (Speakers)",
      "Speakers",
      "Studio",
      "Old Interface",
    ]);
    expect(radios[3]!.getAttribute("aria-checked")).toBe("true");
  });

  it("shows only the audio error when there is no output", async () => {
    const shell = new FakeShell();
    shell.script.set("account_status", () => SIGNED_OUT);
    await renderScreen(shell, <SettingsSheet />, (store) =>
      store.setState({ info: { ...APP_INFO, audioError: "no device" }, settingsOpen: true }),
    );
    expect(screen.getByText("Audio is not available: no device")).toBeTruthy();
    expect(screen.queryByRole("radiogroup")).toBeNull();
    expect(screen.queryByText("MIDI keyboards")).toBeNull();
  });

  it("lists MIDI keyboards and writes the brand as it is typed", async () => {
    await sheet({ midi_inputs: () => ["Keystation 49"] });
    expect(screen.getByText("Keystation 49").className).toBe("chip live");
    fireEvent.change(screen.getByLabelText("Your name or brand"), { target: { value: "Ada" } });
    expect(localStorage.getItem("orvane.vendor")).toBe("Ada");
  });

  it("changes the language through the store", async () => {
    const { store, sent } = await sheet();
    const select = screen.getByLabelText("Language") as HTMLSelectElement;
    expect(select.value).toBe("auto");
    expect(select.options[0]!.textContent).toBe("Automatic (English)");
    act(() => void fireEvent.change(select, { target: { value: "de" } }));
    expect(store.getState().lang).toBe("de");
    expect(sent("set_language")).toEqual([{ lang: "de" }]);
  });
});

describe("the account section", () => {
  async function signedIn(scripts: Record<string, Script> = {}, account: unknown = SIGNED_IN) {
    return sheet(
      {
        account_details: () => ({ name: "Ada Lovelace", newsletter: false }),
        account_set_newsletter: () => null,
        account_logout: () => SIGNED_OUT,
        account_delete: () => SIGNED_OUT,
        ...scripts,
      },
      account,
    );
  }

  it("shows who is signed in and puts Account first in the rail", async () => {
    await signedIn();
    expect(railItems()[0]).toEqual(["Account", "rail-item on"]);
    expect(document.querySelector(".avatar")?.textContent).toBe("AL");
    expect(document.querySelector(".acct-who")?.textContent).toBe("Ada Lovelacea@b");
  });

  it("shows the address alone when the account has no name", async () => {
    await signedIn({ account_details: () => ({ name: null, newsletter: true }) });
    expect(document.querySelector(".acct-who")?.textContent).toBe("a@b");
    expect(document.querySelector(".avatar")?.textContent).toBe("AB");
  });

  it("springs the newsletter switch back with the sentence when offline", async () => {
    await signedIn({
      account_set_newsletter: () => {
        throw "offline";
      },
    });
    const toggle = screen.getByRole("checkbox", { name: "Send me news about Orvane by email" });
    await act(async () => void fireEvent.click(toggle));
    expect((toggle as HTMLInputElement).checked).toBe(false);
    expect(
      screen.getByText("No connection to Orvane. Check your internet and try again."),
    ).toBeTruthy();
  });

  it("keeps the switch where it was turned when the service took it", async () => {
    const { sent } = await signedIn();
    const toggle = screen.getByRole("checkbox", { name: "Send me news about Orvane by email" });
    await act(async () => void fireEvent.click(toggle));
    expect(sent("account_set_newsletter")).toEqual([{ on: true }]);
    expect((toggle as HTMLInputElement).checked).toBe(true);
  });

  it("deletes only after the question is answered yes, and drops the section", async () => {
    const { sent, shell, store } = await signedIn();
    shell.dialogAnswers.push(false);
    await act(async () => void fireEvent.click(screen.getByText("Delete account…")));
    expect(sent("account_delete")).toEqual([]);
    expect(shell.facilityCalls[0]!.args).toMatchObject({
      title: "Delete your Orvane account?",
      kind: "warning",
      okLabel: "Delete account",
    });
    shell.dialogAnswers.push(true);
    await act(async () => void fireEvent.click(screen.getByText("Delete account…")));
    expect(sent("account_delete")).toHaveLength(1);
    expect(store.getState().account?.signedIn).toBe(false);
    expect(railItems()[0]).toEqual(["General", "rail-item on"]);
    expect(document.querySelector("#set-account")).toBeNull();
  });

  it("signs out and notes a module-pack failure", async () => {
    const { store } = await signedIn({}, { ...SIGNED_IN, packsError: "pack list unsigned" });
    expect(screen.getByText(/\(pack list unsigned\)/)).toBeTruthy();
    await act(async () => void fireEvent.click(screen.getByText("Sign out")));
    expect(store.getState().account).toEqual(SIGNED_OUT);
  });
});
