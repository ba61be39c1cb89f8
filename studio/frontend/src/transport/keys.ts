// The on-screen piano and the computer keyboard: note names, the map from key
// codes to notes, and where the white and black keys sit.

const NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const BLACK = new Set([1, 3, 6, 8, 10]);

export const PIANO_NOTES = 60;
export const LOWEST_START = 36;
export const LOWEST_MAX = 72;
export const OCTAVE_START = 4;
export const OCTAVE_MAX = 8;
export const KEY_VELOCITY = 0.8;

/** Key code -> semitone above the octave's C. */
export const KEY_SEMITONES: Readonly<Record<string, number>> = {
  KeyA: 0,
  KeyW: 1,
  KeyS: 2,
  KeyE: 3,
  KeyD: 4,
  KeyF: 5,
  KeyT: 6,
  KeyG: 7,
  KeyY: 8,
  KeyH: 9,
  KeyU: 10,
  KeyJ: 11,
  KeyK: 12,
  KeyO: 13,
  KeyL: 14,
  KeyP: 15,
  Semicolon: 16,
};

export const isBlack = (note: number) => BLACK.has(((note % 12) + 12) % 12);

/** "C4" for 60. */
export function noteName(note: number): string {
  return `${NAMES[((note % 12) + 12) % 12]}${Math.floor(note / 12) - 1}`;
}

/** The note a mapped key plays at an octave, or null for a key without a note. */
export function keyNote(code: string, octave: number): number | null {
  const semitone = KEY_SEMITONES[code];
  return semitone === undefined ? null : Math.min(127, (octave + 1) * 12 + semitone);
}

export interface WhiteKey {
  note: number;
  index: number;
}

export interface BlackKey {
  note: number;
  /** Left edge and width in percent of the keyboard. */
  left: number;
  width: number;
}

/** The 60 keys from `lowest`: white keys side by side, black keys over the gaps. */
export function pianoLayout(lowest: number): {
  whites: WhiteKey[];
  blacks: BlackKey[];
  width: number;
} {
  const whites: WhiteKey[] = [];
  for (let note = lowest; note < lowest + PIANO_NOTES; note += 1)
    if (!isBlack(note)) whites.push({ note, index: whites.length });
  const width = 100 / whites.length;
  const blacks: BlackKey[] = [];
  for (const white of whites) {
    const next = white.note + 1;
    if (next < lowest + PIANO_NOTES && isBlack(next))
      blacks.push({
        note: next,
        left: (white.index + 1) * width - 0.3 * width,
        width: 0.6 * width,
      });
  }
  return { whites, blacks, width };
}

/** Velocity of a press at a height within the key: softer at the top. */
export function pressVelocity(y: number, top: number, height: number): number {
  const v = 0.35 + (0.65 * (y - top)) / (height || 1);
  return Math.min(1, Math.max(0.25, v));
}

/** A field, choice list, text area or editable element keeps its keys. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  return (
    target.isContentEditable ||
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement
  );
}
