// Highlighting of the DSP language, line by line; the one state carried from
// line to line is whether a block comment is still open.
import { StreamLanguage, type StreamParser, type StringStream } from "@codemirror/language";
import { tags, tagHighlighter } from "@lezer/highlight";

export interface DspState {
  comment: boolean;
}

export type DspToken =
  | "heading"
  | "meta"
  | "comment"
  | "number"
  | "string"
  | "keyword"
  | "atom"
  | "function"
  | "variable";

const KEYWORDS = new Set([
  "function",
  "local",
  "instance",
  "global",
  "globals",
  "this",
  "loop",
  "while",
]);
const ATOMS = new Set([
  "spl0",
  "spl1",
  "srate",
  "samplesblock",
  "tempo",
  "play_state",
  "beat_position",
  "pdc_delay",
  "meter1",
  "meter2",
  "meter3",
  "meter4",
  "$pi",
  "$e",
]);
const META = /^(slider\d+|desc|tags|in_pin|out_pin|options)\s*:/;

function inComment(stream: StringStream, state: DspState): DspToken {
  if (stream.skipTo("*/")) {
    stream.pos += 2;
    state.comment = false;
  } else stream.skipToEnd();
  return "comment";
}

export function dspToken(stream: StringStream, state: DspState): DspToken | null {
  if (state.comment) return inComment(stream, state);
  if (stream.sol()) {
    if (stream.match(/^@\w+/)) return "heading";
    if (stream.match(META, false)) {
      stream.skipToEnd();
      return "meta";
    }
  }
  if (stream.eatSpace()) return null;
  if (stream.match("//")) {
    stream.skipToEnd();
    return "comment";
  }
  if (stream.match("/*")) {
    state.comment = true;
    return inComment(stream, state);
  }
  if (stream.match(/^\$?(?:0x[0-9a-fA-F]+|\d+(?:\.\d*)?|\.\d+)/)) return "number";
  if (stream.peek() === '"') {
    stream.next();
    let escaped = false;
    while (!stream.eol()) {
      const ch = stream.next();
      if (escaped) escaped = false;
      else if (ch === "\\") escaped = true;
      else if (ch === '"') break;
    }
    return "string";
  }
  const name = stream.match(/^\$?[A-Za-z_][A-Za-z0-9_.]*/) as RegExpMatchArray | null;
  if (name) {
    const word = name[0];
    if (KEYWORDS.has(word)) return "keyword";
    if (ATOMS.has(word) || /^slider\d+$/.test(word)) return "atom";
    if (stream.peek() === "(") return "function";
    return "variable";
  }
  stream.next();
  return null;
}

export const dspParser: StreamParser<DspState> = {
  name: "dsp",
  startState: () => ({ comment: false }),
  copyState: (state) => ({ comment: state.comment }),
  token: dspToken,
  tokenTable: {
    heading: tags.heading,
    meta: tags.meta,
    comment: tags.comment,
    number: tags.number,
    string: tags.string,
    keyword: tags.keyword,
    atom: tags.atom,
    function: tags.function(tags.variableName),
    variable: tags.variableName,
  },
  languageData: { commentTokens: { line: "//", block: { open: "/*", close: "*/" } } },
};

export const dspLanguage = StreamLanguage.define(dspParser);

/**
 * Each coloured token kind as a class of its own ("dsp-keyword" ...), coloured
 * by the editor's theme. Variables keep the text's colour and get no element.
 */
export const dspHighlighter = tagHighlighter([
  { tag: tags.heading, class: "dsp-heading" },
  { tag: tags.meta, class: "dsp-meta" },
  { tag: tags.comment, class: "dsp-comment" },
  { tag: tags.number, class: "dsp-number" },
  { tag: tags.string, class: "dsp-string" },
  { tag: tags.keyword, class: "dsp-keyword" },
  { tag: tags.atom, class: "dsp-atom" },
  { tag: tags.function(tags.variableName), class: "dsp-function" },
]);

export const DSP_COLOURS = {
  heading: "#c59bff",
  meta: "#8ec5ff",
  comment: "#6f747d",
  number: "#ffd166",
  string: "#4fd18b",
  keyword: "#ff8a3d",
  atom: "#f0abfc",
  function: "#5ad1e6",
} as const;
