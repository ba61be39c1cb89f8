import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, type Script } from "../bridge/shell";
import { renderScreen } from "../frame/testing";
import { chooseLanguage } from "../i18n/language";
import { answerBasics } from "../store/testing";
import type { Project } from "../model/types";
import { AboutBox } from "./AboutBox";
import { chainValue, labelDelayMs, reveal, wave } from "./aboutStage";
import { barWidth, footerYears, phaseLine, progressPhase } from "./progress";
import { UpdateCard } from "./UpdateCard";

const PROJECT = {
  product: { name: "Fuzz" },
  graph: { nodes: [], connections: [] },
  parameters: [],
} as unknown as Project;

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("download progress", () => {
  it.each([
    [50, 100, "Downloading… 50%", 50],
    [1, 3, "Downloading… 33%", 33],
    [99, 100, "Downloading… 99%", 99],
    [100, 100, "Installing…", 100],
    [120, 100, "Installing…", 100],
    [500, null, "Downloading…", 8],
    [500, 0, "Downloading…", 8],
  ])("%i of %s", (done, total, line, bar) => {
    const phase = progressPhase(done, total);
    expect(phaseLine(phase, "1.0.1", "orvane.audio")).toBe(line);
    expect(barWidth(phase)).toBe(bar);
  });

  it("shows no bar while ready or failed", () => {
    expect(barWidth({ kind: "ready" })).toBeNull();
    expect(barWidth({ kind: "failed" })).toBeNull();
  });

  it.each([
    [2025, "2026"],
    [2026, "2026"],
    [2028, "2026–2028"],
  ])("the footer in %i", (year, years) => {
    expect(footerYears(year)).toBe(years);
  });
});

describe("the about stage's signal", () => {
  it("is the plain oscillator in the first block and the delayed, fading filter in the last", () => {
    for (const x of [0.3, 1.7, 4]) {
      expect(chainValue(0.5, x, 3, 2)).toBeCloseTo(wave(x, 9), 12);
      const filtered = Math.tanh(0.55 * 3 * wave(x, 2)) / Math.tanh(0.55 * 3);
      expect(chainValue(4.5, x, 3, 2)).toBeCloseTo(filtered * 0.55 * Math.exp(-1.9 * 0.5), 12);
    }
  });

  it("reveals from 160 ms over 1100 ms, each label as the trace reaches its column's middle", () => {
    expect(reveal(0)).toBe(0);
    expect(reveal(160)).toBe(0);
    expect(reveal(1260)).toBe(1);
    for (let i = 0; i < 5; i += 1) expect(reveal(labelDelayMs(i))).toBeCloseTo((i + 0.5) / 5, 9);
  });
});

async function card(scripts: Record<string, Script> = {}, raised = false) {
  vi.useFakeTimers();
  const shell = new FakeShell();
  answerBasics(shell, PROJECT);
  shell.script.set("update_check", () => ({ version: "1.0.2", current: "1.0.1", notes: null }));
  shell.script.set("open_link", () => null);
  for (const [command, script] of Object.entries(scripts)) shell.script.set(command, script);
  const screenOf = await renderScreen(shell, <UpdateCard raised={raised} />);
  const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  return { shell, wait, ...screenOf };
}

describe("the update card", () => {
  it("checks 4 s after it appears and every 6 hours, and shows an announced version", async () => {
    const { sent, wait } = await card();
    await wait(3999);
    expect(sent("update_check")).toHaveLength(0);
    expect(document.querySelector(".update-card")).toBeNull();
    await wait(1);
    expect(sent("update_check")).toHaveLength(1);
    expect(screen.getByText("Orvane Studio 1.0.2 is ready")).toBeTruthy();
    expect(screen.getByText(/You have 1\.0\.1\./)).toBeTruthy();
    await wait(6 * 3600 * 1000);
    expect(sent("update_check")).toHaveLength(2);
  });

  it("stays hidden after Later until another version is announced", async () => {
    let version = "1.0.2";
    const { wait } = await card({
      update_check: () => ({ version, current: "1.0.1", notes: null }),
    });
    await wait(4000);
    fireEvent.click(screen.getByText("Later"));
    expect(document.querySelector(".update-card")).toBeNull();
    await wait(6 * 3600 * 1000);
    expect(document.querySelector(".update-card")).toBeNull();
    version = "1.0.3";
    await wait(6 * 3600 * 1000);
    expect(screen.getByText("Orvane Studio 1.0.3 is ready")).toBeTruthy();
  });

  it("ignores failed checks and keeps what was announced", async () => {
    let fails = false;
    const { wait } = await card({
      update_check: () => {
        if (fails) throw "update check: no answer";
        return { version: "1.0.2", current: "1.0.1", notes: null };
      },
    });
    await wait(4000);
    fails = true;
    await wait(6 * 3600 * 1000);
    expect(screen.getByText("Orvane Studio 1.0.2 is ready")).toBeTruthy();
  });

  it("writes the pending edit before installing, and follows the download", async () => {
    const { shell, store, wait } = await card({
      update_install: () => new Promise(() => undefined),
    });
    await act(() => store.getState().open("/p/fuzz"));
    act(() =>
      store.getState().edit((p) => {
        p.product.name = "Fuzzier";
      }),
    );
    await wait(4000);
    await act(async () => void fireEvent.click(screen.getByText("Update and restart")));
    const order = shell.calls.map((c) => c.command);
    expect(order.indexOf("update_project")).toBeGreaterThanOrEqual(0);
    expect(order.indexOf("update_install")).toBeGreaterThan(order.indexOf("update_project"));
    expect(screen.getByText("Downloading…")).toBeTruthy();
    act(() => shell.emit("update-progress", { done: 50, total: 100 }));
    expect(screen.getByText("Downloading… 50%")).toBeTruthy();
    const fill = () =>
      (document.querySelector(".update-progress > span") as HTMLElement).style.width;
    expect(fill()).toBe("50%");
    act(() => shell.emit("update-progress", { done: 100, total: 100 }));
    expect(screen.getByText("Installing…")).toBeTruthy();
    expect(fill()).toBe("100%");
  });

  it("offers the web site when the install fails", async () => {
    const { sent, wait } = await card({
      update_install: () => {
        throw "update download: status 404";
      },
    });
    await wait(4000);
    await act(async () => void fireEvent.click(screen.getByText("Update and restart")));
    expect(
      screen.getByText(
        "The update could not be installed. Download the new version from orvane.audio instead.",
      ).className,
    ).toBe("update-line failed");
    expect(screen.queryByText("Update and restart")).toBeNull();
    fireEvent.click(screen.getByText("Open orvane.audio"));
    expect(sent("open_link")).toEqual([{ url: "https://orvane.audio/#download" }]);
  });

  it("does not install over an edit that could not be written", async () => {
    const { sent, store, wait } = await card({
      save_project: () => {
        throw "disk full";
      },
      update_project: () => {
        throw "disk full";
      },
      update_install: () => null,
    });
    await act(() => store.getState().open("/p/fuzz"));
    act(() =>
      store.getState().edit((p) => {
        p.product.name = "Lost?";
      }),
    );
    await wait(4000);
    await act(async () => void fireEvent.click(screen.getByText("Update and restart")));
    expect(sent("update_install")).toEqual([]);
    expect(screen.getByText(/could not be installed/)).toBeTruthy();
  });

  it("sits above the transport bar while editing", async () => {
    const { wait } = await card({}, true);
    await wait(4000);
    expect(document.querySelector(".update-card")?.className).toBe("update-card raised");
  });
});

/** A canvas context that records nothing, and a frame clock that the test runs by hand. */
function stubStage(reduced: boolean) {
  const context = new Proxy(
    {},
    {
      get: (_, key) =>
        key === "createRadialGradient" || key === "createLinearGradient"
          ? () => ({ addColorStop: () => undefined })
          : () => undefined,
      set: () => true,
    },
  );
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(
    context as unknown as CanvasRenderingContext2D,
  );
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduced && query.includes("reduce"),
  }));
  const frames = new Map<number, FrameRequestCallback>();
  let next = 1;
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    frames.set(next, callback);
    return next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  const runFrames = () => {
    const due = [...frames.values()];
    frames.clear();
    for (const callback of due) callback(0);
  };
  return { frames, runFrames };
}

async function about() {
  const shell = new FakeShell();
  shell.script.set("open_link", () => null);
  return renderScreen(shell, <AboutBox />, (store) => store.setState({ aboutOpen: true }));
}

describe("the about box", () => {
  it("shows the version, opens both sites and closes on Escape", async () => {
    const { sent, store } = await about();
    expect(screen.getByText("Version 1.0.1")).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Close");
    fireEvent.click(screen.getByText("orvane.audio"));
    fireEvent.click(screen.getByText("orvanelabs.com"));
    expect(sent("open_link")).toEqual([
      { url: "https://orvane.audio/" },
      { url: "https://orvanelabs.com/" },
    ]);
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(store.getState().aboutOpen).toBe(false);
  });

  it("closes on the backdrop only", async () => {
    const { store } = await about();
    fireEvent.pointerDown(document.querySelector(".about")!);
    expect(store.getState().aboutOpen).toBe(true);
    fireEvent.pointerDown(document.querySelector(".about-back")!);
    expect(store.getState().aboutOpen).toBe(false);
  });

  it("asks for frames while open and none once closed", async () => {
    const { frames, runFrames } = stubStage(false);
    await about();
    runFrames();
    runFrames();
    expect(frames.size).toBe(1);
    cleanup();
    expect(frames.size).toBe(0);
  });

  it("with reduced motion draws once, then only when the pointer moves or leaves", async () => {
    const { frames, runFrames } = stubStage(true);
    await about();
    runFrames();
    expect(frames.size).toBe(0);
    const canvas = document.querySelector(".about-stage canvas")!;
    fireEvent.pointerMove(canvas, { clientX: 10, clientY: 10 });
    fireEvent.pointerMove(canvas, { clientX: 20, clientY: 10 });
    expect(frames.size).toBe(1);
    runFrames();
    expect(frames.size).toBe(0);
    fireEvent.pointerLeave(canvas);
    expect(frames.size).toBe(1);
  });
});
