import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  activeLanguage,
  chooseLanguage,
  languageChoice,
  languages,
  relativeTime,
  setSystemLanguage,
  tables,
  translate,
} from "./language";
import { FONT_CATEGORIES } from "../look/fonts/fontModel";
import { sourceTexts } from "./sourceTexts";
import { settleLanguage } from "./startup";

beforeEach(() => {
  localStorage.clear();
  setSystemLanguage("en");
});
afterEach(() => vi.restoreAllMocks());

describe("translate", () => {
  it("answers a text without an entry unchanged in every language, placeholders filled", () => {
    for (const { code } of languages) {
      chooseLanguage(code);
      expect(translate("No such {x} text {x}", { x: 7, y: "unused" })).toBe("No such 7 text {x}");
    }
  });

  it("looks the text up in the active table", () => {
    chooseLanguage("de");
    expect(translate("{n} days ago", { n: 3 })).toBe("vor 3 Tagen");
    chooseLanguage("auto");
    expect(translate("Undo")).toBe("Undo");
  });

  it("inserts values literally", () => {
    expect(translate("Edited {when}", { when: "$& $1" })).toBe("Edited $& $1");
  });
});

describe("relativeTime", () => {
  const now = 1_800_000_000;
  it.each([
    [59, "just now"],
    [60, "1 min ago"],
    [3599, "59 min ago"],
    [3600, "1 h ago"],
    [86399, "23 h ago"],
    [86400, "1 days ago"],
    [-500, "just now"],
  ])("%d s ago -> %s", (ago, text) => {
    expect(relativeTime(now - ago, now)).toBe(text);
  });
});

describe("language choice", () => {
  it.each([
    ["German system, no choice", null, "de", "de", "auto"],
    ["Japanese system", null, "ja", "en", "auto"],
    ["stored xx", "xx", "fr", "fr", "auto"],
    ["stored Italian", "it", "de", "it", "it"],
  ])("%s", (_, stored, system, active, choice) => {
    if (stored !== null) localStorage.setItem("orvane.lang", stored);
    setSystemLanguage(system);
    expect(activeLanguage()).toBe(active);
    expect(languageChoice()).toBe(choice);
    expect(document.documentElement.lang).toBe(active);
  });

  it("keeps the language when the choice cannot be stored", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(chooseLanguage("it")).toBe("en");
  });

  it("starts from the system language, or the webview's when that call fails", async () => {
    const sent: string[] = [];
    const api = {
      systemLanguage: async () => "DE",
      setLanguage: async (lang: string) => {
        sent.push(lang);
        return null;
      },
    };
    expect(await settleLanguage(api, "fr-FR")).toBe("de");
    const failing = { ...api, systemLanguage: async (): Promise<string> => Promise.reject("x") };
    expect(await settleLanguage(failing, "fr-FR")).toBe("fr");
    expect(sent).toEqual(["de", "fr"]);
  });
});

// The tables against the page's sources: every text handed to `translate`,
// as a literal or from the page's data tables, every label of those tables and
// the names and descriptions of the templates the studio offers have an entry
// everywhere.
describe("the language tables", () => {
  const src = join(__dirname, "..");
  const sources = (dir: string): string[] =>
    readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) return sources(path);
      return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
    });
  const literal = `"((?:[^"\\\\]|\\\\.)*)"`;
  const patterns = [
    new RegExp(`\\btranslate\\(\\s*${literal}`, "g"),
    new RegExp(`\\blabel:\\s*${literal}`, "g"),
  ];
  const used = new Set<string>();
  for (const file of sources(src)) {
    const text = readFileSync(file, "utf8");
    for (const pattern of patterns)
      for (const match of text.matchAll(pattern)) used.add(JSON.parse(`"${match[1]}"`) as string);
  }
  const found = sourceTexts(src);
  for (const text of found.texts.keys()) used.add(text);
  const templates = join(__dirname, "..", "..", "..", "resources");
  for (const entry of readdirSync(templates, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const project = JSON.parse(readFileSync(join(templates, entry.name, "project.json"), "utf8"));
    used.add(project.product.name);
    used.add(project.product.description);
  }
  const codes = Object.keys(tables);
  const english = Object.keys(tables[codes[0] as string] ?? {});

  it("has all four tables", () => {
    expect(codes.sort()).toEqual(["de", "es", "fr", "it"]);
    expect(languages.map((l) => l.code)).toEqual(["en", "it", "fr", "de", "es"]);
    expect(used.size).toBeGreaterThan(10);
  });

  it("follows every translated value back to its texts", () => {
    // A text put together inside the call has no entry to find.
    expect(found.built).toEqual([]);
    // Only the back end's own data (the templates, read above, and the font
    // catalogue's categories, which are the picker's own) comes from outside.
    const outside = ["template.name", "t.name", "t.description", "r.family.category"];
    const unresolved = found.unresolved.map((site) => site.slice(site.indexOf(" ") + 1));
    expect(unresolved.filter((expression) => !outside.includes(expression))).toEqual([]);
    for (const category of FONT_CATEGORIES) expect(used).toContain(category);
    expect(used).toContain("Saving…");
    expect(used).toContain("Warmth, grit and distortion");
  });

  it.each(["de", "es", "fr", "it"])(
    "%s has every used text, the same keys in order and the placeholders",
    (code) => {
      const table = tables[code] ?? {};
      expect([...used].filter((key) => !(key in table))).toEqual([]);
      expect(Object.keys(table)).toEqual(english);
      for (const [key, value] of Object.entries(table)) {
        expect(value, key).not.toBe("");
        const holders = key.match(/\{[a-z]+\}/g) ?? [];
        for (const holder of holders)
          expect(value.split(holder).length - 1, `${key} ${holder}`).toBe(1);
      }
    },
  );
});
