// The update card's state: what the download has reached, which line and bar
// it shows, and whether a version is worth announcing.
import { translate } from "../i18n/language";

export type Phase =
  | { kind: "ready" }
  | { kind: "downloading"; pct: number | null }
  | { kind: "installing" }
  | { kind: "failed" };

export interface Available {
  version: string;
  current: string;
  notes: string | null;
}

export const FIRST_CHECK_MS = 4000;
export const CHECK_EVERY_MS = 6 * 60 * 60 * 1000;
/** The bar's width while the package's length is unknown. */
const UNKNOWN_LENGTH_BAR = 8;

/** The phase after an "update-progress" event. */
export function progressPhase(done: number, total: number | null | undefined): Phase {
  const known = typeof total === "number" && total > 0;
  if (known && done >= total) return { kind: "installing" };
  return { kind: "downloading", pct: known ? Math.floor((done * 100) / total) : null };
}

/** The progress bar's width in per cent, or null when no bar shows. */
export function barWidth(phase: Phase): number | null {
  if (phase.kind === "installing") return 100;
  if (phase.kind === "downloading") return phase.pct ?? UNKNOWN_LENGTH_BAR;
  return null;
}

export function phaseLine(phase: Phase, current: string, siteName: string): string {
  switch (phase.kind) {
    case "failed":
      return translate(
        "The update could not be installed. Download the new version from {site} instead.",
        { site: siteName },
      );
    case "installing":
      return translate("Installing…");
    case "downloading":
      return phase.pct === null
        ? translate("Downloading…")
        : translate("Downloading… {pct}%", { pct: phase.pct });
    case "ready":
      return translate(
        "You have {current}. It installs in a moment, then Studio opens again with your project.",
        { current },
      );
  }
}

export const cardShown = (update: Available | null, dismissed: string | null) =>
  update !== null && update.version !== dismissed;

export const FIRST_YEAR = 2026;

/** The years of the about box's footer: the first year, or a span up to this one. */
export function footerYears(year: number): string {
  return year <= FIRST_YEAR ? String(FIRST_YEAR) : `${FIRST_YEAR}–${year}`;
}
