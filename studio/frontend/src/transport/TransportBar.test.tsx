import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppInfo } from "../bridge/api";
import { FakeShell } from "../bridge/shell";
import { renderScreen } from "../frame/testing";
import { chooseLanguage } from "../i18n/language";
import type { Project } from "../model/types";
import { APP_INFO } from "../store/testing";
import { meterPercent } from "./levels";
import { TransportBar } from "./TransportBar";

const EFFECT: Project = { product: { name: "Fx" }, graph: { nodes: [], connections: [] } };
const INSTRUMENT: Project = { ...EFFECT, editor: { kind: "instrument" } };

async function bar(
  project: Project = EFFECT,
  info: Partial<AppInfo> = {},
  onDraw: () => void = () => undefined,
) {
  const shell = new FakeShell();
  for (const command of [
    "transport",
    "select_phrase",
    "set_daw_follow",
    "select_loop",
    "play_note",
  ])
    shell.script.set(command, () => null);
  shell.script.set("meters", () => ({ peaks: [0, 0, 0, 0], values: [], daw: 0 }));
  shell.script.set("load_audio_file", (args) => String(args.path).split("/").pop());
  const element = (
    <Profiler id="bar" onRender={onDraw}>
      <TransportBar />
    </Profiler>
  );
  const { store, sent } = await renderScreen(shell, element, (store) =>
    store.setState({
      info: { ...APP_INFO, loops: ["mix", "drums"], phrases: ["chords", "arp"], ...info },
      project,
    }),
  );
  return { shell, store, sent };
}

const settle = () => act(async () => undefined);

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("transport bar", () => {
  it("starts with the volume, the stored phrase and follow, and plays with the button and Space", async () => {
    localStorage.setItem("orvane.phrase", "arp");
    const { sent } = await bar();
    expect(sent("transport")).toContainEqual({ volume: 0.8, bypass: false });
    expect(sent("select_loop")).toEqual([{ id: "mix" }]);
    expect(sent("transport")).toContainEqual({ tempo: 104 });
    expect(sent("select_phrase")).toContainEqual({ id: "arp" });
    expect(sent("set_daw_follow")).toContainEqual({ on: false });

    fireEvent.click(document.querySelector(".play") as HTMLElement);
    await settle();
    expect(sent("transport").at(-1)).toEqual({ play: true });
    expect(document.documentElement.classList.contains("playing")).toBe(true);
    expect(document.querySelector(".play")?.className).toBe("play on");

    fireEvent.keyDown(window, { code: "Space" });
    await settle();
    expect(sent("transport").at(-1)).toEqual({ play: false });
    expect(document.documentElement.classList.contains("playing")).toBe(false);

    // Space typed into a field, and a held Space repeating, play nothing.
    const field = document.querySelector(".tempo-field") as HTMLElement;
    const before = sent("transport").length;
    fireEvent.keyDown(field, { code: "Space" });
    fireEvent.keyDown(window, { code: "Space", repeat: true });
    await settle();
    expect(sent("transport")).toHaveLength(before);
  });

  it("loads a dropped audio file, ignores other files and shows a failure as text", async () => {
    const { shell, sent } = await bar();
    await act(async () => shell.emit("window-drop", { type: "drop", paths: ["/m/notes.txt"] }));
    expect(sent("load_audio_file")).toEqual([]);

    await act(async () =>
      shell.emit("window-drop", { type: "drop", paths: ["/m/notes.txt", "/m/A.WAV", "/m/b.wav"] }),
    );
    expect(sent("load_audio_file")).toEqual([{ path: "/m/A.WAV" }]);
    const source = document.querySelector(".source") as HTMLSelectElement;
    expect(source.selectedOptions[0]?.textContent).toBe("♪ A.WAV");
    expect(sent("transport").at(-1)).toEqual({ play: true });

    shell.script.set("load_audio_file", () => {
      throw "cannot decode /m/broken.mp3: invalid data";
    });
    await act(async () => shell.emit("window-drop", { type: "drop", paths: ["/m/broken.mp3"] }));
    expect(document.querySelector(".drop-hint")?.textContent).toBe(
      "cannot decode /m/broken.mp3: invalid data",
    );
    expect(source.selectedOptions[0]?.textContent).toBe("♪ A.WAV");
  });

  it("picks a loop, or a file through the open dialog", async () => {
    const { shell, sent } = await bar();
    const source = document.querySelector(".source") as HTMLSelectElement;
    fireEvent.change(source, { target: { value: "drums" } });
    await settle();
    expect(sent("select_loop").at(-1)).toEqual({ id: "drums" });

    shell.dialogAnswers.push("/m/take.flac");
    fireEvent.change(source, { target: { value: "pick" } });
    await settle();
    expect(shell.facilityCalls[0]?.args).toMatchObject({
      title: "Choose an audio file",
      filters: [
        { name: "Audio", extensions: ["wav", "aif", "aiff", "mp3", "flac", "ogg", "m4a", "caf"] },
      ],
    });
    expect(sent("load_audio_file")).toEqual([{ path: "/m/take.flac" }]);
    expect(source.value).toBe("file");
  });

  it("moves the level meters at each poll without drawing the bar again", async () => {
    vi.useFakeTimers();
    let draws = 0;
    const { shell } = await bar(EFFECT, {}, () => (draws += 1));
    const covers = () =>
      [...document.querySelectorAll<HTMLElement>(".levels .meter > span")].map(
        (cover) => cover.style.transform,
      );
    expect(covers()).toEqual(Array(4).fill("scaleX(1)"));
    const drawn = draws;
    // Full scale in, -24 dB out: the covers leave all and half of their bars lit.
    shell.script.set("meters", () => ({ peaks: [1, 1, 0.0631, 0.0631], values: [], daw: 0 }));
    await act(() => vi.advanceTimersByTimeAsync(33));
    expect(covers()).toEqual(["scaleX(0)", "scaleX(0)", "scaleX(0.5)", "scaleX(0.5)"]);
    // Then silence: the held levels fall by 0.82 a poll.
    shell.script.set("meters", () => ({ peaks: [0, 0, 0, 0], values: [], daw: 0 }));
    await act(() => vi.advanceTimersByTimeAsync(33 * 3));
    expect(covers()[0]).toBe(`scaleX(${Math.round(1000 - meterPercent(0.82 ** 3) * 10) / 1000})`);
    expect(draws).toBe(drawn);
  });

  it("switches DAW follow, stores it and shows the status from the meter poll", async () => {
    vi.useFakeTimers();
    const { shell, sent } = await bar();
    expect(document.querySelector(".daw-status")).toBeNull();
    fireEvent.click(screen.getByText("Studio + DAW"));
    expect(sent("set_daw_follow").at(-1)).toEqual({ on: true });
    expect(localStorage.getItem("orvane.dawFollow")).toBe("1");
    expect(screen.getByText("Studio + DAW").className).toBe("on fx");

    shell.script.set("meters", () => ({ peaks: [0, 0, 1, 1], values: [], daw: 2 }));
    await act(() => vi.advanceTimersByTimeAsync(40));
    const status = document.querySelector(".daw-status");
    expect(status?.textContent).toBe("● 2 plugins in the DAW");
    expect(status?.className).toBe("daw-status on");
    const out = document.querySelectorAll<HTMLElement>(".meter > span")[2];
    expect(out?.style.transform).toBe("scaleX(0)");

    fireEvent.click(screen.getByText("Studio only"));
    expect(localStorage.getItem("orvane.dawFollow")).toBe("0");
    expect(document.querySelector(".daw-status")).toBeNull();
  });

  it("is one hint line without audio, while its background calls still run", async () => {
    const { sent } = await bar(EFFECT, { audioError: "no output device" });
    expect(document.querySelector(".transport")?.textContent).toBe(
      "Audio is not available: no output device",
    );
    expect(document.querySelector(".piano")).toBeNull();
    expect(sent("select_phrase")).toHaveLength(1);
    expect(sent("set_daw_follow")).toHaveLength(1);
  });
});

describe("tempo box", () => {
  const field = () => document.querySelector(".tempo-field") as HTMLInputElement;
  const type = async (text: string) => {
    fireEvent.change(field(), { target: { value: text } });
    fireEvent.blur(field());
    await settle();
  };

  it("reads the field when it is left and restores the tempo for what sets none", async () => {
    localStorage.setItem("orvane.tempo", "350");
    const { sent } = await bar();
    expect(field().value).toBe("104");
    await type("98,5");
    expect(field().value).toBe("98.5");
    expect(sent("transport").at(-1)).toEqual({ tempo: 98.5 });
    expect(localStorage.getItem("orvane.tempo")).toBe("98.5");
    await type("0");
    expect(field().value).toBe("98.5");
    await type("fast");
    expect(field().value).toBe("98.5");
    await type("400");
    expect(field().value).toBe("300");
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    await settle();
    expect(field().value).toBe("299");
  });

  it("taps a tempo", async () => {
    const now = vi.spyOn(Date, "now");
    await bar();
    for (const at of [10_000, 10_500, 11_000]) {
      now.mockReturnValue(at);
      fireEvent.click(screen.getByText("Tap"));
    }
    await settle();
    expect(field().value).toBe("120");
    now.mockRestore();
  });
});

describe("piano", () => {
  const key = (type: "keyDown" | "keyUp", code: string, extra: object = {}) =>
    fireEvent[type](window, { code, ...extra });

  it("is shown for instruments only, with the phrases as the source", async () => {
    await bar(EFFECT);
    expect(document.querySelector(".piano")).toBeNull();
    cleanup();
    await bar(INSTRUMENT);
    expect(document.querySelectorAll(".piano .white")).toHaveLength(35);
    const labels = [...(document.querySelector(".source") as HTMLSelectElement).options].map(
      (o) => o.textContent,
    );
    expect(labels).toEqual(["Chords", "Arpeggio", "Only the keys"]);
    expect(screen.queryByText("Effect")).toBeNull();
  });

  it("plays the computer keys; a release ends the note it started", async () => {
    const { sent } = await bar(INSTRUMENT);
    key("keyDown", "KeyA");
    key("keyDown", "KeyX");
    key("keyUp", "KeyA");
    key("keyDown", "KeyA");
    key("keyUp", "KeyA");
    await settle();
    expect(sent("play_note")).toEqual([
      { kind: 0, key: 60, value: 0.8 },
      { kind: 1, key: 60, value: 0 },
      { kind: 0, key: 72, value: 0.8 },
      { kind: 1, key: 72, value: 0 },
    ]);
    expect(document.querySelector(".keys-hint")?.textContent).toBe("Keys A–K C5");
  });

  it("ignores repeats, chords with Cmd, Ctrl or Alt, and keys typed into fields", async () => {
    const { sent } = await bar(INSTRUMENT);
    key("keyDown", "KeyS", { repeat: true });
    key("keyDown", "KeyS", { metaKey: true });
    key("keyDown", "KeyS", { ctrlKey: true });
    key("keyDown", "KeyS", { altKey: true });
    key("keyDown", "KeyX", { ctrlKey: true });
    fireEvent.keyDown(document.querySelector(".tempo-field") as HTMLElement, { code: "KeyS" });
    await settle();
    expect(sent("play_note")).toEqual([]);
    key("keyDown", "KeyS");
    key("keyDown", "KeyS");
    await settle();
    expect(sent("play_note")).toEqual([{ kind: 0, key: 62, value: 0.8 }]);
    expect(document.querySelector('[data-note="62"]')?.className).toBe("white down");
    fireEvent.blur(window);
    await settle();
    expect(sent("play_note").at(-1)).toEqual({ kind: 1, key: 62, value: 0 });
  });

  it("moves the keyboard by octaves within its limits", async () => {
    await bar(INSTRUMENT);
    const lower = screen.getByTitle("Lower") as HTMLButtonElement;
    const higher = screen.getByTitle("Higher") as HTMLButtonElement;
    for (let i = 0; i < 3; i += 1) fireEvent.click(lower);
    expect(document.querySelector(".piano-lowest")?.textContent).toBe("C-1");
    expect(lower.disabled).toBe(true);
    for (let i = 0; i < 6; i += 1) fireEvent.click(higher);
    expect(document.querySelector(".piano-lowest")?.textContent).toBe("C5");
    expect(higher.disabled).toBe(true);
  });
});
