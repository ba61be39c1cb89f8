// The page's languages: English in the code, and one table per other language
// in locales/, keyed by the English text. A table is a script of its own,
// loaded when its language is first wanted: the first screen's script carries
// none. The state lives as long as the page.
import { readText, writeText } from "../bridge/storage";

export type Table = Readonly<Record<string, string>>;

const files = import.meta.glob<Table>("../../locales/*.json", { import: "default" });

/** Language code -> the loader of its table, the code being the file's name. */
const loaders: Readonly<Record<string, () => Promise<Table>>> = Object.fromEntries(
  Object.entries(files).map(([path, load]) => [
    path.slice(path.lastIndexOf("/") + 1, -".json".length),
    load,
  ]),
);

/** Language code -> table, for the languages loaded so far. */
export const tables: Record<string, Table> = {};
const loading: Record<string, Promise<void>> = {};

const ALL = [
  { code: "en", name: "English" },
  { code: "it", name: "Italiano" },
  { code: "fr", name: "Français" },
  { code: "de", name: "Deutsch" },
  { code: "es", name: "Español" },
] as const;

export interface Language {
  code: string;
  name: string;
}

/** English, and every other language whose table exists. */
export const languages: readonly Language[] = ALL.filter(
  (language) => language.code === "en" || loaders[language.code] !== undefined,
);

export const LANG_KEY = "orvane.lang";
const EMPTY: Table = {};
const isCode = (code: string) => languages.some((language) => language.code === code);

let systemLanguage = "en";
let active = "en";
let activeTable: Table = EMPTY;

export function languageChoice(): string {
  const stored = readText(LANG_KEY);
  return stored !== null && stored !== "auto" && isCode(stored) ? stored : "auto";
}

export function applyLanguage(): void {
  const choice = languageChoice();
  active = choice === "auto" ? systemLanguage : choice;
  activeTable = tables[active] ?? EMPTY;
  if (typeof document !== "undefined") document.documentElement.lang = active;
}

export function setSystemLanguage(code: string): void {
  systemLanguage = isCode(code) ? code : "en";
  applyLanguage();
}

/**
 * Loads the table of `code` (a language code, or "auto" for the system's),
 * once; the active language takes it at once. A table that cannot be loaded
 * leaves its texts in English.
 */
export function loadLanguage(code: string): Promise<void> {
  const wanted = code === "auto" ? systemLanguage : code;
  const load = loaders[wanted];
  if (load === undefined || tables[wanted] !== undefined) return Promise.resolve();
  loading[wanted] ??= load().then(
    (table) => {
      tables[wanted] = table;
      if (active === wanted) activeTable = table;
    },
    () => {
      delete loading[wanted];
    },
  );
  return loading[wanted];
}

/** Whether the table of `code` (or "auto") is here, or needs none. */
export function languageLoaded(code: string): boolean {
  const wanted = code === "auto" ? systemLanguage : code;
  return loaders[wanted] === undefined || tables[wanted] !== undefined;
}

/** Every language's table, loaded. */
export async function loadAllLanguages(): Promise<void> {
  await Promise.all(Object.keys(loaders).map(loadLanguage));
}

/** Stores the choice ("auto" or a code) and answers the language now active. */
export function chooseLanguage(choice: string): string {
  writeText(LANG_KEY, choice);
  applyLanguage();
  return active;
}

export const activeLanguage = () => active;
export const systemLanguageCode = () => systemLanguage;

/** The text in the active language, its placeholders filled at their first occurrence. */
export function translate(text: string, values?: Record<string, string | number>): string {
  let result = activeTable[text] ?? text;
  if (values)
    for (const [name, value] of Object.entries(values))
      result = result.replace(`{${name}}`, () => String(value));
  return result;
}

/** How long ago a moment (seconds since 1970) was, in words. */
export function relativeTime(t: number, now = Date.now() / 1000): string {
  const s = now - t;
  if (s < 60) return translate("just now");
  if (s < 3600) return translate("{n} min ago", { n: Math.floor(s / 60) });
  if (s < 86400) return translate("{n} h ago", { n: Math.floor(s / 3600) });
  return translate("{n} days ago", { n: Math.floor(s / 86400) });
}
