// The page's preferences in the webview's local storage, under keys that
// begin with "orvane.". Every access is guarded: a storage that throws reads
// as no value (the caller's default) and a failed write is ignored.

function store(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readText(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // A full or unavailable storage keeps the preference for this session only.
  }
}

export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    // Nothing to do: the key reads as its default either way.
  }
}

export function readString(key: string, fallback: string): string {
  return readText(key) ?? fallback;
}

/** Flags are stored as "1" and "0". */
export function readFlag(key: string, fallback: boolean): boolean {
  const text = readText(key);
  if (text === "1") return true;
  if (text === "0") return false;
  return fallback;
}

export function writeFlag(key: string, value: boolean): void {
  writeText(key, value ? "1" : "0");
}

/** Numbers are stored as their decimal text; anything else reads as the default. */
export function readNumber(key: string, fallback: number): number {
  const text = readText(key);
  if (text === null || text.trim() === "") return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? value : fallback;
}

export function writeNumber(key: string, value: number): void {
  writeText(key, String(value));
}

/** Lists and records are stored as JSON text. */
export function readJson<T>(key: string, fallback: T): T {
  const text = readText(key);
  if (text === null) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

export function writeJson(key: string, value: unknown): void {
  writeText(key, JSON.stringify(value));
}
