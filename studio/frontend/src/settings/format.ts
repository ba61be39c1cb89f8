// Small texts of the settings sheet: the size of the caches and the initials
// on the account's avatar.
import { activeLanguage } from "../i18n/language";

/** Megabytes with at most one decimal from 1,000,000 bytes on, whole kilobytes below. */
export function formatCacheSize(bytes: number, lang = activeLanguage()): string {
  const mega = bytes >= 1_000_000;
  return new Intl.NumberFormat(lang, {
    style: "unit",
    unit: mega ? "megabyte" : "kilobyte",
    unitDisplay: "short",
    maximumFractionDigits: mega ? 1 : 0,
  }).format(mega ? bytes / 1_000_000 : bytes / 1000);
}

/** Up to two letters from the name, else from the address; "?" when neither has any. */
export function initials(
  name: string | null | undefined,
  email: string | null | undefined,
): string {
  const source = name?.trim() || email || "";
  const parts = source.split(/[\s@._-]+/).filter((part) => part !== "");
  const letters = parts
    .slice(0, 2)
    .map((part) => (Array.from(part)[0] ?? "").toUpperCase())
    .join("");
  return letters || "?";
}
