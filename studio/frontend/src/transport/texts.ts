// The transport bar's data-driven texts: source labels, the DAW status and
// the accepted audio files.
import { translate } from "../i18n/language";

export const LOOP_LABELS: Readonly<Record<string, string>> = {
  mix: "Full mix",
  drums: "Drums",
  bass: "Bass",
  keys: "Keys",
  guitar: "Guitar",
};

export const PHRASE_LABELS: Readonly<Record<string, string>> = {
  chords: "Chords",
  bass: "Bass line",
  arp: "Arpeggio",
  melody: "Melody",
};

/** A label from the table, translated; an id without one shows as itself. */
export function sourceLabel(labels: Readonly<Record<string, string>>, id: string): string {
  const label = labels[id];
  return label === undefined ? id : translate(label);
}

export function dawStatus(count: number): string {
  if (count === 1) return `● ${translate("1 plugin in the DAW")}`;
  if (count > 1) return `● ${translate("{n} plugins in the DAW", { n: count })}`;
  return `● ${translate("plugin not open in the DAW")}`;
}

export const AUDIO_EXTENSIONS = ["wav", "aif", "aiff", "mp3", "flac", "ogg", "m4a", "caf"];

/** The dropped paths that are audio files, by their extension in any case. */
export function audioPaths(paths: readonly string[]): string[] {
  return paths.filter((path) => {
    const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
    const dot = name.lastIndexOf(".");
    return dot > 0 && AUDIO_EXTENSIONS.includes(name.slice(dot + 1).toLowerCase());
  });
}
