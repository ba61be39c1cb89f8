// The page's preference keys in local storage, read with their defaults. A
// storage that fails reads as the defaults.
import { readFlag, readJson, readNumber, readString, readText } from "../bridge/storage";

export const PREF = {
  lang: "orvane.lang",
  audioDevice: "orvane.audioDevice",
  vendor: "orvane.vendor",
  formats: "orvane.formats",
  phrase: "orvane.phrase",
  dawFollow: "orvane.dawFollow",
  tempo: "orvane.tempo",
  soundPane: "orvane.soundPane",
  snap: "orvane.snap",
  scKick: "orvane.scKick",
  news: "orvane.news",
  newsFolded: "orvane.newsFolded",
  newsSeen: "orvane.newsSeen",
} as const;

export const ALL_FORMATS = ["au", "vst3", "clap"];

/** Any stored value but "0" reads as on. */
const onUnlessZero = (key: string) => readText(key) !== "0";

export const preferences = {
  audioDevice: () => readText(PREF.audioDevice),
  vendor: () => readString(PREF.vendor, ""),
  formats: (): string[] => {
    const formats = readJson<unknown>(PREF.formats, ALL_FORMATS);
    return Array.isArray(formats) ? formats.filter((f) => ALL_FORMATS.includes(f)) : ALL_FORMATS;
  },
  phrase: () => readString(PREF.phrase, "chords"),
  dawFollow: () => readFlag(PREF.dawFollow, false),
  tempo: () => {
    const tempo = readNumber(PREF.tempo, 104);
    return tempo >= 20 && tempo <= 300 ? tempo : 104;
  },
  soundPane: () => onUnlessZero(PREF.soundPane),
  snap: () => onUnlessZero(PREF.snap),
  scKick: () => onUnlessZero(PREF.scKick),
};
