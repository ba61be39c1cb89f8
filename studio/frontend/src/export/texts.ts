// The words of the Export tab's failures and of the Mac export's progress,
// and the small path rules of its lines: a home folder shown as "~", the
// folder a result lies in, and the file name a save dialog proposes.
import { CONTACT_EMAIL } from "../config/sites";
import { translate } from "../i18n/language";

/** A "mac-export" event's payload. */
export interface MacExportProgress {
  stage: string;
  done: number;
  total: number;
  position: number;
}

/** The sentence for a failure of the Windows export; any other text unchanged. */
export function windowsErrorText(code: string): string {
  switch (code) {
    case "taken":
      return translate(
        "Another Orvane account already uses this plugin's identifier. Write to {email} and we will sort it out.",
        { email: CONTACT_EMAIL },
      );
    case "offline":
      return translate("No connection to Orvane. Check your internet and try again.");
    case "signed_out":
      return translate("Sign in to Orvane to make the Windows plugin.");
    default:
      return code;
  }
}

/** The sentence for a failure of the Mac export or of the install. */
export function exportErrorText(code: string): string {
  switch (code) {
    case "signed_out":
      return translate("Sign in to Orvane to make the Mac plugin.");
    case "busy":
      return translate("Another of your plugins is being made. Try again when it is done.");
    case "studio_version":
      return translate("Orvane's server needs a newer Orvane Studio: update it, then try again.");
    case "quota":
      return translate("You have sent too many files this month. Write to {email}.", {
        email: CONTACT_EMAIL,
      });
    case "damaged":
      return translate("The signed plugin did not arrive intact. Try again.");
    case "timeout":
      return translate("It is taking too long. Try again later.");
    case "in_use":
      return translate(
        "The plugin is open in your DAW: close it there (or quit the DAW), then try again.",
      );
    case "missing_packs":
      return translate(
        "A module this plugin uses is not on Orvane's server yet. Try again later; if it happens again, write to {email}.",
        { email: CONTACT_EMAIL },
      );
    case "missing":
      return translate(
        "A file of this plugin did not reach Orvane's server. Try again; if it happens again, write to {email}.",
        { email: CONTACT_EMAIL },
      );
    case "sign_failed":
    case "notarize_failed":
    case "build_failed":
    case "server":
      return translate(
        "Orvane's server could not finish your plugin. Try again; if it happens again, write to {email}.",
        { email: CONTACT_EMAIL },
      );
    default:
      return windowsErrorText(code);
  }
}

/** An install, removal or live-link failure: "in_use" in words, any other as it came. */
export function installErrorText(code: string): string {
  return code === "in_use" ? exportErrorText(code) : code;
}

/** The save button's words while a Mac export runs. */
export function macExportStageText(progress: MacExportProgress | null): string {
  switch (progress?.stage) {
    case "uploading":
      return progress.total > 0
        ? translate("Sending your files… {pct}%", {
            pct: Math.floor((100 * progress.done) / progress.total),
          })
        : translate("Sending your files…");
    case "queued":
      return progress.position > 0
        ? translate("In line: {n} ahead of you", { n: progress.position })
        : translate("Starting…");
    case "signing":
      return translate("Signing…");
    case "notarizing":
      return translate("Apple is checking it…");
    case "packing":
    case "assembling":
      return translate("Almost done…");
    case "building":
      return translate("Making it…");
    default:
      return translate("Starting…");
  }
}

/** A "mac-export" payload as the card keeps it; null for anything else. */
export function asProgress(payload: unknown): MacExportProgress | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { stage, done, total, position } = payload as Record<string, unknown>;
  const count = (value: unknown) =>
    typeof value === "number" && Number.isFinite(value) ? value : 0;
  return {
    stage: typeof stage === "string" ? stage : "",
    done: count(done),
    total: count(total),
    position: count(position),
  };
}

/** A path with a leading "/Users/<user>" or "/home/<user>" written as "~". */
export function homeShort(path: string): string {
  return path.replace(/^\/(?:Users|home)\/[^/]+(?=\/|$)/, "~");
}

/** The text before the path's last "/" or "\" ("/" for a file in the root). */
export function parentFolder(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (cut < 0) return path;
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}

/** The file name a save dialog proposes: "<name> (<platform>).zip", "Plugin" for no name. */
export function zipName(productName: string, platform: "Windows" | "Mac"): string {
  return `${productName.trim() || "Plugin"} (${platform}).zip`;
}
