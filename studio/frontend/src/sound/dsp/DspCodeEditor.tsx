// The code editor of the custom DSP block, on CodeMirror: line numbers,
// history, bracket matching, wrapping, Tab indenting, the DSP language's
// highlighting, and a mark on the line a check error names.
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, syntaxHighlighting } from "@codemirror/language";
import {
  Annotation,
  EditorState,
  StateEffect,
  StateField,
  type Extension,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  highlightActiveLine,
  keymap,
  lineNumbers,
  ViewPlugin,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { useEffect, useRef } from "react";
import { DSP_COLOURS, dspHighlighter, dspLanguage } from "./highlight";
import { errorLine } from "./sliders";

/** Marks a text set from outside, which is not the user's change. */
const fromOutside = Annotation.define<boolean>();
const setErrorLine = StateEffect.define<number | null>();
const errorMark = Decoration.line({ class: "dsp-error-line" });

/** The line marked as the error's, kept in place as the text changes. */
const errorLineField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(marks, tr) {
    let next = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(setErrorLine)) continue;
      const n = effect.value;
      next =
        n !== null && n >= 1 && n <= tr.state.doc.lines
          ? Decoration.set([errorMark.range(tr.state.doc.line(n).from)])
          : Decoration.none;
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

/**
 * Marks the editor's host "data-full" while its text is taller than the
 * editor may grow: the style sheet then fixes the editor's height and keeps
 * its layout to itself, so that a key relays out the editor alone rather than
 * the whole panel around it.
 */
const fullHeight = ViewPlugin.fromClass(
  class {
    private full: boolean | null = null;
    constructor(view: EditorView) {
      this.check(view);
    }
    update(update: ViewUpdate) {
      if (update.heightChanged || update.geometryChanged) this.check(update.view);
    }
    private check(view: EditorView) {
      view.requestMeasure({
        key: this,
        read: (v) => v.scrollDOM.scrollHeight > v.scrollDOM.clientHeight,
        write: (full, v) => {
          if (full === this.full) return;
          this.full = full;
          v.dom.parentElement?.toggleAttribute("data-full", full);
        },
      });
    }
  },
);

const MONO = "ui-monospace, SFMono-Regular, Menlo, monospace";

const theme = EditorView.theme(
  {
    "&": {
      background: "var(--canvas)",
      color: "var(--text)",
      fontSize: "12.5px",
      borderRadius: "8px",
      border: "1px solid var(--line-2)",
    },
    "&.cm-focused": { outline: "none", borderColor: "var(--select)" },
    ".cm-scroller": { fontFamily: MONO, lineHeight: "1.55" },
    ".cm-content": { padding: "8px 0", caretColor: "var(--select)" },
    ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--select)" },
    ".cm-gutters": { background: "transparent", color: "var(--text-3)", border: "none" },
    ".cm-activeLine": { background: "rgba(255,255,255,0.03)" },
    "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, ::selection":
      { background: "rgba(168,85,247,0.28)" },
    ".dsp-error-line": { background: "rgba(240,98,90,0.14)" },
    ".dsp-heading": { color: DSP_COLOURS.heading, fontWeight: "600" },
    ".dsp-meta": { color: DSP_COLOURS.meta },
    ".dsp-comment": { color: DSP_COLOURS.comment, fontStyle: "italic" },
    ".dsp-number": { color: DSP_COLOURS.number },
    ".dsp-string": { color: DSP_COLOURS.string },
    ".dsp-keyword": { color: DSP_COLOURS.keyword },
    ".dsp-atom": { color: DSP_COLOURS.atom },
    ".dsp-function": { color: DSP_COLOURS.function },
  },
  { dark: true },
);

export function dspEditorExtensions(onChange: (text: string) => void): Extension[] {
  return [
    lineNumbers(),
    history(),
    highlightActiveLine(),
    bracketMatching(),
    EditorView.lineWrapping,
    keymap.of([indentWithTab, ...defaultKeymap, ...historyKeymap]),
    dspLanguage,
    syntaxHighlighting(dspHighlighter),
    errorLineField,
    fullHeight,
    theme,
    EditorView.updateListener.of((update) => {
      const outside = update.transactions.some((tr) => tr.annotation(fromOutside) === true);
      if (update.docChanged && !outside) onChange(update.state.doc.toString());
    }),
  ];
}

export interface DspCodeEditorProps {
  text: string;
  /** A new revision puts `text` in the editor even when the text is as it was. */
  revision?: number;
  onChange(text: string): void;
  error?: string | null | undefined;
  className?: string | undefined;
}

export function DspCodeEditor({
  text,
  revision = 0,
  onChange,
  error,
  className,
}: DspCodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const latest = useRef(onChange);
  latest.current = onChange;
  // The editor's text as last reported or set: coming back as `text`, it needs no comparison.
  const reported = useRef(text);
  const markedLine = useRef<number | null>(null);

  useEffect(() => {
    const editor = new EditorView({
      parent: host.current as HTMLDivElement,
      state: EditorState.create({
        doc: text,
        extensions: dspEditorExtensions((next) => {
          reported.current = next;
          latest.current(next);
        }),
      }),
    });
    view.current = editor;
    return () => {
      editor.destroy();
      view.current = null;
    };
    // The editor is made once; later texts arrive through the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const editor = view.current;
    if (!editor || text === reported.current) return;
    reported.current = text;
    const current = editor.state.doc.toString();
    if (current !== text)
      editor.dispatch({
        changes: { from: 0, to: current.length, insert: text },
        annotations: fromOutside.of(true),
      });
  }, [text, revision]);

  const line = typeof error === "string" ? errorLine(error) : null;
  // The mark follows the text as it changes; it is set again only when the error's line changes.
  useEffect(() => {
    if (line === markedLine.current) return;
    markedLine.current = line;
    view.current?.dispatch({ effects: setErrorLine.of(line) });
  }, [line]);

  return <div ref={host} className={className ? `dsp-code ${className}` : "dsp-code"} />;
}
