// What the Export tab installs: the formats each desktop offers, the chosen
// ones kept in "orvane.formats", and the install status the back end answers.
import { readJson, writeJson } from "../bridge/storage";
import type { Platform } from "../frame/platform";

export type FormatId = "au" | "vst3" | "clap";

export interface InstallFormat {
  id: FormatId;
  name: string;
  hint: string;
}

export const installFormats: readonly InstallFormat[] = [
  { id: "au", name: "Audio Unit", hint: "Logic Pro, GarageBand, Ableton Live, MainStage" },
  { id: "vst3", name: "VST3", hint: "Ableton Live, Cubase, Studio One, Reaper, FL Studio" },
  { id: "clap", name: "CLAP", hint: "Bitwig Studio, Reaper" },
];

/** macOS installs all three; Windows has no Audio Unit; a Linux studio installs CLAP only. */
export function offeredFormats(platform: Platform): readonly InstallFormat[] {
  if (platform === "windows") return installFormats.filter((f) => f.id !== "au");
  if (platform === "linux") return installFormats.filter((f) => f.id === "clap");
  return installFormats;
}

export const FORMATS_KEY = "orvane.formats";

/**
 * The chosen formats: the stored ids this desktop offers, in the stored
 * order, when the preference is a non-empty list; else every offered format.
 */
export function storedFormats(platform: Platform): FormatId[] {
  const offered = offeredFormats(platform).map((f) => f.id);
  const stored = readJson<unknown>(FORMATS_KEY, null);
  if (!Array.isArray(stored) || stored.length === 0) return offered;
  return stored.filter(
    (id, index): id is FormatId => offered.includes(id as FormatId) && stored.indexOf(id) === index,
  );
}

/** The choice with `id` added at the end or taken out, stored as it is. */
export function toggleFormat(chosen: readonly FormatId[], id: FormatId): FormatId[] {
  const next = chosen.includes(id) ? chosen.filter((f) => f !== id) : [...chosen, id];
  writeJson(FORMATS_KEY, next);
  return next;
}

export const formatName = (id: string) => installFormats.find((f) => f.id === id)?.name ?? id;

export interface InstallStatus {
  installed: [string, string][];
  liveLink: boolean;
  installedName: string | null;
  installedVendor: string | null;
  installedVersion: string | null;
  engineOutdated: boolean;
}

const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);

/** The back end's install status; null when the answer has another shape. */
export function asInstallStatus(answer: unknown): InstallStatus | null {
  if (typeof answer !== "object" || answer === null) return null;
  const record = answer as Record<string, unknown>;
  if (!Array.isArray(record.installed)) return null;
  const installed = record.installed.filter(
    (entry): entry is [string, string] =>
      Array.isArray(entry) &&
      entry.length === 2 &&
      typeof entry[0] === "string" &&
      typeof entry[1] === "string",
  );
  return {
    installed,
    liveLink: record.liveLink === true,
    installedName: textOrNull(record.installedName),
    installedVendor: textOrNull(record.installedVendor),
    installedVersion: textOrNull(record.installedVersion),
    engineOutdated: record.engineOutdated === true,
  };
}

export interface ProductFields {
  name: string;
  vendor: string;
  version: string;
}

/** Whether the installed copy carries another name, brand or version than the project. */
export function installedDiffers(status: InstallStatus, product: ProductFields): boolean {
  const same = (installed: string | null, current: string) =>
    (installed ?? "").trim() === current.trim();
  return !(
    same(status.installedName, product.name) &&
    same(status.installedVendor, product.vendor) &&
    same(status.installedVersion, product.version)
  );
}
