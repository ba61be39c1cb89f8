// Which desktop the page runs on, read from the webview's user agent. Windows
// and Linux write shortcuts with Ctrl and start the top bar at 14 px (their
// windows have their own title bars); macOS keeps its glyphs and leaves room
// for the window's buttons.
export type Platform = "windows" | "linux" | "mac";

export function platformOf(userAgent: string): Platform {
  if (userAgent.includes("Windows")) return "windows";
  if (/Linux|X11/.test(userAgent) && !userAgent.includes("Android")) return "linux";
  return "mac";
}

export const usesCtrl = (platform: Platform) => platform !== "mac";

/** "⇧⌘Z" as the platform writes it: unchanged on macOS, "Ctrl+Shift+Z" elsewhere. */
export function shortcutLabel(text: string, platform: Platform): string {
  if (!usesCtrl(platform)) return text;
  return `Ctrl+${text.includes("⇧") ? "Shift+" : ""}${text.replace(/[⇧⌘]/g, "")}`;
}

const KEY_NAMES: readonly [RegExp, string][] = [
  [/⇧/g, "Shift"],
  [/⌥/g, "Alt"],
  [/⌘/g, "Ctrl"],
];

/** A text's modifier glyphs (⇧ ⌥ ⌘) as the platform names the keys: Shift, Alt and Ctrl off macOS. */
export function keyNames(text: string, platform: Platform): string {
  if (!usesCtrl(platform)) return text;
  return KEY_NAMES.reduce((out, [glyph, name]) => out.replace(glyph, name), text);
}

/** Marks the document's root element with the platform's class. */
export function markPlatform(platform: Platform, root: HTMLElement = document.documentElement) {
  if (platform !== "mac") root.classList.add(platform);
}
