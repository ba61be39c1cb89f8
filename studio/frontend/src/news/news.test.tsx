import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShell } from "../bridge/shell";
import { renderScreen } from "../frame/testing";
import { chooseLanguage } from "../i18n/language";
import { hasNewNews, newsTime } from "./news";
import { NewsPanel } from "./NewsPanel";

const item = (id: number, published_at: string, extra: object = {}) => ({
  id,
  title: `Title ${id}`,
  published_at,
  ...extra,
});
const THREE = [
  item(3, "2026-12-03T10:00:00Z", { body: "Third", url: "https://orvane.example/3" }),
  item(2, "2026-12-02T10:00:00Z"),
  item(1, "2026-12-01T10:00:00Z"),
];

interface Pending {
  lang: string;
  answer: (value: unknown) => void;
  fail: (text: string) => void;
}

/** A panel whose "news_list" calls wait until the test answers them. */
async function panel() {
  const shell = new FakeShell();
  const pending: Pending[] = [];
  shell.script.set(
    "news_list",
    (args) =>
      new Promise((answer, fail) => pending.push({ lang: String(args.lang), answer, fail })),
  );
  shell.script.set("open_link", () => null);
  const { store } = await renderScreen(shell, <NewsPanel />);
  const answer = (value: unknown, at = pending.length - 1) =>
    act(async () => pending[at]?.answer(value));
  const fail = (text = "offline", at = pending.length - 1) =>
    act(async () => pending[at]?.fail(text));
  return { shell, store, pending, answer, fail };
}

const titles = () => [...document.querySelectorAll(".news-title")].map((e) => e.textContent);
const offlineLine = () => document.querySelector(".news-offline")?.textContent ?? null;
const dot = () => document.querySelector(".news-dot") !== null;
const toggle = async () => {
  fireEvent.click(document.querySelector(".news-toggle") as HTMLElement);
  await act(async () => undefined);
};

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(cleanup);

describe("news panel", () => {
  it("waits, then says it needs a connection when offline without a cache", async () => {
    const { fail, pending } = await panel();
    expect(pending.map((p) => p.lang)).toEqual(["en"]);
    expect(document.querySelectorAll(".news-card.placeholder")).toHaveLength(3);
    await fail();
    expect(document.querySelector(".news-card")).toBeNull();
    expect(screen.getByText("The news shows up here when Studio is online.")).toBeTruthy();
    expect(offlineLine()).toBeNull();
  });

  it.each([
    [
      "three cached items",
      THREE,
      ["Title 3", "Title 2", "Title 1"],
      "Offline: the news Studio saved last time.",
    ],
    ["an empty cached list", [], [], null],
  ])("offline with %s", async (_, cached, shown, line) => {
    localStorage.setItem("orvane.news", JSON.stringify(cached));
    const { fail } = await panel();
    expect(titles()).toEqual(shown);
    await fail();
    expect(titles()).toEqual(shown);
    expect(offlineLine()).toBe(line);
    expect(
      screen.queryByText(
        "Nothing new right now. New blocks, tutorials and releases show up here.",
      ) !== null,
    ).toBe(cached.length === 0);
  });

  it("shows a fresh list, caches it and marks the lead card", async () => {
    localStorage.setItem("orvane.news", "{not json");
    const { answer, shell } = await panel();
    expect(document.querySelectorAll(".news-card.placeholder")).toHaveLength(3);
    await answer({ items: THREE });
    expect(titles()).toEqual(["Title 3", "Title 2", "Title 1"]);
    expect(JSON.parse(localStorage.getItem("orvane.news") ?? "null")).toEqual(THREE);
    expect(document.querySelector(".news-card")?.className).toBe("news-card lead bar");
    fireEvent.click(screen.getByText("Read more"));
    await act(async () => undefined);
    expect(shell.calls.at(-1)).toEqual({
      command: "open_link",
      args: { url: "https://orvane.example/3" },
    });
  });

  it("shows markup in a news item as text and makes no element of it", async () => {
    const { answer } = await panel();
    const markup = '<img src=x onerror="window.__hacked=1"><b>bold</b>';
    await answer({ items: [item(1, "2026-12-01T10:00:00Z", { title: "<i>t</i>", body: markup })] });
    const card = document.querySelector(".news-card") as HTMLElement;
    expect(card.querySelector(".news-body")?.textContent).toBe(markup);
    expect(card.querySelector(".news-title")?.textContent).toBe("<i>t</i>");
    expect(card.querySelectorAll("img, b, i")).toHaveLength(0);
  });

  it.each([
    ["no items", {}],
    ["items that are not a list", { items: { 0: "x" } }],
    ["null", null],
  ])("keeps the cache and its storage for an answer with %s", async (_, answer) => {
    const stored = JSON.stringify(THREE.slice(0, 2));
    localStorage.setItem("orvane.news", stored);
    const h = await panel();
    await h.answer(answer);
    expect(titles()).toEqual(["Title 3", "Title 2"]);
    expect(localStorage.getItem("orvane.news")).toBe(stored);
  });

  it("applies only the latest fetch", async () => {
    const { store, pending, answer } = await panel();
    await act(async () => store.setState({ lang: "de" }));
    expect(pending.map((p) => p.lang)).toEqual(["en", "de"]);
    await answer({ items: [item(9, "2026-12-09T00:00:00Z", { title: "Neu" })] }, 1);
    await answer({ items: THREE }, 0);
    expect(titles()).toEqual(["Neu"]);
    expect(JSON.parse(localStorage.getItem("orvane.news") ?? "[]")).toHaveLength(1);
  });

  it("marks news that came while folded with a dot until it is unfolded", async () => {
    localStorage.setItem("orvane.newsFolded", "1");
    localStorage.setItem("orvane.newsSeen", "2026-12-03T10:00:00Z");
    localStorage.setItem("orvane.news", JSON.stringify(THREE));
    const { answer } = await panel();
    expect(document.querySelector(".news.folded")).not.toBeNull();
    expect(dot()).toBe(false);
    await answer({ items: [item(4, "2026-12-04T09:00:00Z"), ...THREE] });
    expect(dot()).toBe(true);
    await toggle();
    expect(localStorage.getItem("orvane.newsFolded")).toBe("0");
    expect(localStorage.getItem("orvane.newsSeen")).toBe("2026-12-04T09:00:00Z");
    await toggle();
    expect(localStorage.getItem("orvane.newsFolded")).toBe("1");
    expect(dot()).toBe(false);
  });

  it("takes an older newest item as seen while open, and shows no dot for it folded", async () => {
    localStorage.setItem("orvane.newsSeen", "2026-12-05T00:00:00Z");
    const { answer } = await panel();
    await answer({ items: THREE });
    expect(localStorage.getItem("orvane.newsSeen")).toBe("2026-12-03T10:00:00Z");
    await toggle();
    expect(dot()).toBe(false);
  });
});

describe("news rules", () => {
  it("compares moments as text; an empty seen is older than any", () => {
    expect(hasNewNews("2026-12-04T09:00:00Z", "")).toBe(true);
    expect(hasNewNews("2026-12-04T09:00:00Z", "2026-12-04T09:00:00Z")).toBe(false);
    expect(hasNewNews("", "")).toBe(false);
  });

  it("shows no time for a moment that is not a date", () => {
    const now = Date.parse("2026-12-04T12:00:00Z");
    expect(newsTime("2026-12-04T09:00:00Z", now)).toBe("3 h ago");
    expect(newsTime("yesterday-ish", now)).toBe("");
  });
});
