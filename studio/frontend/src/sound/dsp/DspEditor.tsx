// The custom DSP block's panel: examples, the code editor (small, or large in
// a dialog), the check's status, the code's sliders as knobs and menus, the
// quality and a short reference of the language.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { translate } from "../../i18n/language";
import { isObject, type Json } from "../../model/types";
import { useServices } from "../../frame/context";
import { Modal } from "../../frame/Modal";
import { Knob } from "../inspector/Knob";
import { roundTo, writeNodeSetting } from "../inspector/setting";
import { DspChecker, type CheckAnswer } from "./checker";
import { DspCodeEditor } from "./DspCodeEditor";
import { DSP_EXAMPLES } from "./examples";
import { REFERENCE_BASICS, REFERENCE_GROUPS, type ReferenceEntry } from "./reference";
import {
  alignSliders,
  checkErrorText,
  onStep,
  parseSliders,
  sliderValue,
  sliderValueText,
  type Slider,
} from "./sliders";

export const SAVE_CODE_MS = 450;
const isBlank = (text: string) => text.trim() === "";
export const DSP_COLOR = "#e2e8f0";
const QUALITIES = ["1x", "2x", "4x"];
const NO_PARAMS: Json = {};

export interface DspStatus {
  text: string;
  error: boolean;
  /** A notice about the studio rather than about the code. */
  notice?: boolean;
}

/** The status line for the text in the editor and the latest check answer. */
export function dspStatus(text: string, check: CheckAnswer | null): DspStatus | null {
  if (text.trim() === "")
    return { text: translate("Write the code, or start from an example."), error: false };
  if (check === null) return null;
  if (check.answer === null) return { text: translate("Running"), error: false };
  if (check.answer === "unavailable")
    return {
      text: translate(
        "The code cannot be checked or run here: no module pack provides custom DSP.",
      ),
      error: false,
      notice: true,
    };
  return { text: checkErrorText(check.answer), error: true };
}

function ReferenceList({ entries }: { entries: readonly ReferenceEntry[] }) {
  return (
    <dl>
      {entries.map((entry) => (
        <div key={entry.term}>
          <dt>
            <code>{entry.term}</code>
          </dt>
          <dd>{translate(entry.label)}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The language's short reference; the same for every block, so drawn once. */
const CodeReference = memo(function CodeReference() {
  return (
    <details className="dsp-reference">
      <summary>{translate("Code reference")}</summary>
      <ReferenceList entries={REFERENCE_BASICS} />
      <p className="hint">
        {translate(
          "x is any name you choose: each name keeps its own state (fl.svf for the left side, fr.svf for the right).",
        )}
      </p>
      {REFERENCE_GROUPS.map((group) => (
        <section key={group.label}>
          <h4>{translate(group.label)}</h4>
          <ReferenceList entries={group.entries} />
        </section>
      ))}
    </details>
  );
});

function StatusLine({ status }: { status: DspStatus | null }) {
  if (status === null) return <div className="dsp-status" />;
  const kind = status.error ? " error" : status.notice ? " notice" : "";
  return <div className={`dsp-status${kind}`}>{status.text}</div>;
}

/** "Start from" an example: the same for every text, so drawn once. */
const Examples = memo(function Examples({ onChoose }: { onChoose(index: number): void }) {
  return (
    <div className="field row dsp-examples">
      <label>{translate("Start from")}</label>
      <select value="" onChange={(e) => onChoose(Number(e.target.value))}>
        <option value="">{translate("An example…")}</option>
        {DSP_EXAMPLES.map((example, i) => (
          <option key={example.label} value={i}>
            {translate(example.label)}
          </option>
        ))}
      </select>
    </div>
  );
});

/** The code's sliders as knobs and menus: drawn again when they or their values change, not per key. */
const SliderGrid = memo(function SliderGrid({
  id,
  sliders,
  params,
}: {
  id: string;
  sliders: readonly Slider[];
  params: Json;
}) {
  const { api, store } = useServices();
  const shown = sliders.filter((s) => !s.hidden);
  if (shown.length === 0) return null;
  const setSlider = (slider: Slider, value: number) =>
    void writeNodeSetting({ api, store }, id, `s${slider.index}`, value, roundTo(value, 4));
  return (
    <div className="knob-grid dsp-sliders">
      {shown.map((slider) => {
        const value = sliderValue(params, slider);
        if (slider.choices.length > 0)
          return (
            <div className="field" key={slider.index}>
              <label>{slider.name}</label>
              <select
                value={Math.round(value - slider.min)}
                onChange={(e) => setSlider(slider, slider.min + Number(e.target.value))}
              >
                {slider.choices.map((choice, k) => (
                  <option key={k} value={k}>
                    {choice}
                  </option>
                ))}
              </select>
            </div>
          );
        return (
          <Knob
            key={slider.index}
            value={value}
            min={slider.min}
            max={slider.max}
            defaultValue={slider.def}
            label={slider.name}
            display={sliderValueText(slider, value)}
            color={DSP_COLOR}
            onChange={(v) => setSlider(slider, onStep(slider, v))}
          />
        );
      })}
    </div>
  );
});

const QualityField = memo(function QualityField({ id, quality }: { id: string; quality: string }) {
  const { store } = useServices();
  return (
    <div className="field">
      <label>{translate("Quality")}</label>
      <select
        value={quality}
        onChange={(e) => {
          const next = e.target.value;
          store.getState().edit((project) => {
            const block = project.graph?.nodes?.find((n: Json) => n?.id === id);
            if (!block) return;
            if (!isObject(block.params)) block.params = {};
            block.params.quality = next;
          });
        }}
      >
        {QUALITIES.map((q) => (
          <option key={q} value={q}>
            {q}
          </option>
        ))}
      </select>
      <p className="hint">
        {translate("2x and 4x run the code at a higher rate: cleaner distortion, more CPU.")}
      </p>
    </div>
  );
});

/** The header of a program: its lines before the first section, where its sliders are. */
export function headerOf(text: string): string {
  const end = text.search(/^@/m);
  return end < 0 ? text : text.slice(0, end);
}

export function DspEditor({ node }: { node: Json }) {
  const { api, store, shell } = useServices();
  const id: string = node.id;
  const stored = typeof node.data?.code === "string" ? (node.data.code as string) : "";
  const params = isObject(node.params) ? node.params : NO_PARAMS;
  // The text in the editor. A key draws nothing here: the panel follows only
  // what shows of the text (its header's sliders, whether it is blank).
  const shown = useRef(stored);
  const [header, setHeader] = useState(() => headerOf(stored));
  const [blank, setBlank] = useState(() => isBlank(stored));
  // Raised when a text from outside (a block opened, an undo, an example) replaces the editor's.
  const [revision, setRevision] = useState(0);
  const [check, setCheck] = useState<CheckAnswer | null>(null);
  const [large, setLarge] = useState(false);
  const checker = useRef<DspChecker | null>(null);
  const pending = useRef<{ timer: ReturnType<typeof setTimeout>; save: () => void } | null>(null);

  const shownCheck = useRef<CheckAnswer | null>(null);

  useEffect(() => {
    // An answer that shows the same as the last one draws nothing.
    const c = new DspChecker(api, (next) => {
      if (shownCheck.current?.answer === next.answer) return;
      shownCheck.current = next;
      setCheck(next);
    });
    checker.current = c;
    return () => c.stop();
  }, [api]);

  /** Follows what shows of a new text. */
  const follow = useCallback((next: string) => {
    const before = shown.current;
    shown.current = next;
    const nextHeader = headerOf(next);
    if (nextHeader !== headerOf(before)) setHeader(nextHeader);
    if (isBlank(next) !== isBlank(before)) setBlank(isBlank(next));
  }, []);

  // The stored code of this block (another block, an undo) replaces the local text.
  useEffect(() => {
    if (stored === shown.current && checker.current?.asked()) return;
    follow(stored);
    setRevision((r) => r + 1);
    checker.current?.checkNow(stored);
  }, [id, stored, follow]);

  // A change still waiting is saved when the panel goes (another block, another tab).
  useEffect(
    () => () => {
      const waiting = pending.current;
      if (waiting) {
        clearTimeout(waiting.timer);
        waiting.save();
      }
      pending.current = null;
    },
    [id],
  );

  // One function for the editor's life: the panels drawn once keep it.
  const change = useCallback(
    (next: string) => {
      follow(next);
      checker.current?.check(next);
      if (pending.current) clearTimeout(pending.current.timer);
      const save = () => {
        pending.current = null;
        store.getState().edit(
          (project) => {
            const block = project.graph?.nodes?.find((n: Json) => n?.id === id);
            if (!block) return;
            if (!isObject(block.data)) block.data = {};
            block.data.code = next;
            if (!isObject(block.params)) block.params = {};
            alignSliders(block.params, parseSliders(next));
          },
          { coalesce: `dsp:${id}` },
        );
      };
      pending.current = { timer: setTimeout(save, SAVE_CODE_MS), save };
    },
    [id, store, follow],
  );

  const chooseExample = useCallback(
    async (index: number) => {
      const example = DSP_EXAMPLES[index];
      if (!example) return;
      const now = shown.current;
      if (now.trim() !== "" && now !== example.code) {
        const name = translate(example.label);
        const replace = await shell
          .ask(translate("The block's code is replaced by the example."), {
            title: translate("Start from “{name}”?", { name }),
            kind: "warning",
            okLabel: translate("Replace"),
            cancelLabel: translate("Cancel"),
          })
          .catch(() => false);
        if (!replace) return;
      }
      if (example.code === shown.current) return;
      change(example.code);
      setRevision((r) => r + 1);
    },
    [change, shell],
  );

  // Sliders come from the header, before the first section: typing below it changes none.
  const sliders = useMemo(() => parseSliders(header), [header]);
  const status = dspStatus(blank ? "" : shown.current, check);
  const error = check?.answer && check.answer !== "unavailable" ? check.answer : null;
  const quality = typeof params.quality === "string" ? params.quality : "1x";

  const editor = (className?: string) => (
    <DspCodeEditor
      text={shown.current}
      revision={revision}
      onChange={change}
      error={error}
      className={className}
    />
  );

  return (
    <div className="dsp-editor">
      <Examples onChoose={chooseExample} />
      <div className="dsp-small">
        {!large && editor()}
        <button
          className="ghost icon dsp-enlarge"
          title={translate("Open the editor large")}
          aria-label={translate("Open the editor large")}
          onClick={() => setLarge(true)}
        >
          ⤢
        </button>
      </div>
      {!large && <StatusLine status={status} />}
      {large && (
        <Modal className="modal dsp-dialog" onClose={() => setLarge(false)}>
          <header>
            <h3>{translate("Custom DSP")}</h3>
            <button
              className="ghost icon"
              title={translate("Close")}
              aria-label={translate("Close")}
              onClick={() => setLarge(false)}
            >
              ✕
            </button>
          </header>
          {editor("large")}
          <StatusLine status={status} />
        </Modal>
      )}
      <SliderGrid id={id} sliders={sliders} params={params} />
      <QualityField id={id} quality={quality} />
      <CodeReference />
    </div>
  );
}
