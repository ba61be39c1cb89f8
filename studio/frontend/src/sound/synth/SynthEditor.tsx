// The synth editor over the Sound tab: tabs offered by the synth's layout, and
// modulation sources that are dragged (or armed and clicked) onto any knob to
// fill a slot of the modulation matrix.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useServices, useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import { nodesOf, type Json } from "../../model/types";
import { blockLabel, BlockIcon } from "../catalogue";
import { SynthEditorContext, type EditorContext } from "./controls";
import { editSynthNode } from "./edit";
import { kindName } from "./KindChooser";
import { findSetting, kindsText, synthDescriptor, synthLayout } from "./layout";
import { synthChoiceLabel } from "./labels";
import {
  assignModulation,
  availableSources,
  MATRIX_FULL,
  matrixSlots,
  modulationRings,
  slotInUse,
  sourceColour,
} from "./matrix";
import { OscillatorsTab } from "./oscillators";
import { EnvelopesTab, FiltersTab, LfosTab, MatrixTab, VoiceTab } from "./tabs";
import { importWavetable } from "./wavetables";

export type SynthTab = "oscillators" | "filters" | "envelopes" | "lfos" | "matrix" | "voice";

/** A chip's drag: where the pointer first moved, once it has. */
interface Drag {
  source: string;
  moved: boolean;
  x: number;
  y: number;
}

export interface SynthEditorProps {
  node: string;
  onClose: () => void;
  onAssemble: () => void;
  /** The recordings card of a sample oscillator and its summary line. */
  recordings?: (k: number) => ReactNode;
  recordingsLine?: (k: number) => string;
}

/**
 * The dragged chip's label beside the pointer; it follows the pointer on its
 * own, moved on a layer of its own so that nothing under it is painted again.
 */
function DragGhost({ source, x, y }: { source: string; x: number; y: number }) {
  const [at, setAt] = useState({ x, y });
  useEffect(() => {
    const move = (event: PointerEvent) => setAt({ x: event.clientX, y: event.clientY });
    window.addEventListener("pointermove", move);
    return () => window.removeEventListener("pointermove", move);
  }, []);
  return (
    <span
      className="se-ghost"
      style={{
        transform: `translate(${at.x + 10}px, ${at.y + 10}px)`,
        color: sourceColour(source),
      }}
    >
      {synthChoiceLabel(source) ?? source}
    </span>
  );
}

const destinationAt = (x: number, y: number): string | null => {
  const element = document.elementFromPoint(x, y);
  const target = element?.closest("[data-mod-dest]");
  return target?.getAttribute("data-mod-dest") ?? null;
};

export function SynthEditor({
  node: id,
  onClose,
  onAssemble,
  recordings,
  recordingsLine,
}: SynthEditorProps) {
  const { api, store, shell } = useServices();
  const modules = useStudio((s) => s.modules);
  const node: Json = useStudio((s) =>
    s.project === null ? undefined : nodesOf(s.project).find((candidate) => candidate?.id === id),
  );
  const descriptor = synthDescriptor(modules);
  const [tab, setTab] = useState<SynthTab>("oscillators");
  const [armed, setArmed] = useState<string | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [tableErrors, setTableErrors] = useState<Record<number, string>>({});
  const armedRef = useRef(armed);
  armedRef.current = armed;

  const destinations = useMemo(
    () => new Set((findSetting(descriptor, "mod1.dest")?.choices ?? []).filter((c) => c !== "off")),
    [descriptor],
  );

  const assign = useCallback(
    (source: string, dest: string) => {
      let placed = false;
      editSynthNode(store, id, (block) => {
        placed = assignModulation(block, descriptor, source, dest);
      });
      setArmed(null);
      setError(placed ? null : translate(MATRIX_FULL));
    },
    [store, id, descriptor],
  );
  const pressDestination = useCallback(
    (setting: string) => {
      const source = armedRef.current;
      if (source === null) return false;
      assign(source, setting);
      return true;
    },
    [assign],
  );
  const services = useMemo(() => ({ api, store }), [api, store]);
  // The knobs draw again when the rings change, not on every edit of the block.
  const slots = node ? matrixSlots(node, descriptor) : [];
  const ringKey = slots
    .filter(slotInUse)
    .map((slot) => `${slot.dest} ${slot.source} ${slot.amount}`)
    .join("|");
  const rings = useMemo(() => modulationRings(slots), [ringKey]);
  const context = useMemo<EditorContext>(
    () => ({ node: id, descriptor, services, rings, destinations, pressDestination }),
    [id, descriptor, services, rings, destinations, pressDestination],
  );

  // Stable for the oscillator cards, which draw again only when what they show changes.
  const editNode = useCallback(
    (change: (block: Json) => void) => editSynthNode(store, id, change),
    [store, id],
  );
  const wavetable = useCallback(
    (k: number) => (
      <>
        <button
          className="small"
          onClick={async () => {
            const failure = await importWavetable({ api, shell, store }, id, k);
            setTableErrors((current) => {
              const next = { ...current };
              if (failure === null) delete next[k];
              else next[k] = failure;
              return next;
            });
          }}
        >
          {translate("Import…")}
        </button>
        {tableErrors[k] && <p className="hint error">{tableErrors[k]}</p>}
      </>
    ),
    [api, shell, store, id, tableErrors],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // The builder's dialog over the editor is not the editor's to close.
      if (event.key !== "Escape" || store.getState().synthBuilder !== null) return;
      if (armedRef.current !== null) setArmed(null);
      else onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose, store]);

  useEffect(() => {
    if (drag === null) return;
    // Only the first move draws the editor again (the ghost and the outlines);
    // a release may come before that drawing.
    let moved = drag.moved;
    const move = (event: PointerEvent) => {
      moved = true;
      setDrag((current) =>
        current === null || current.moved
          ? current
          : { ...current, moved: true, x: event.clientX, y: event.clientY },
      );
    };
    const up = (event: PointerEvent) => {
      setDrag(null);
      if (moved) {
        const dest = destinationAt(event.clientX, event.clientY);
        if (dest !== null) assign(drag.source, dest);
      } else setArmed((current) => (current === drag.source ? null : drag.source));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
  }, [drag, assign]);

  if (!node) return null;
  const layout = synthLayout(node, descriptor);
  const offered: [SynthTab, string, boolean][] = [
    ["oscillators", translate("Oscillators"), true],
    ["filters", translate("Filters"), layout.filters > 0],
    ["envelopes", translate("Envelopes"), true],
    ["lfos", translate("LFOs"), layout.lfos > 0],
    ["matrix", translate("Matrix"), true],
    ["voice", translate("Voice"), true],
  ];
  const shown = offered.some(([key, , on]) => on && key === tab) ? tab : "oscillators";
  const sources = availableSources(layout);
  const targeting = drag !== null || armed !== null;

  return (
    <SynthEditorContext.Provider value={context}>
      <div
        className={targeting ? "synth-editor targeting" : "synth-editor"}
        role="region"
        aria-label={translate("Synth editor")}
      >
        <header className="se-head">
          <button className="ghost" onClick={onClose}>
            {`‹ ${translate("Chain")}`}
          </button>
          <BlockIcon type="synth" size={26} />
          <strong>
            {typeof node.label === "string" && node.label !== "" ? node.label : blockLabel("synth")}
          </strong>
          <span className="hint">{kindsText(layout, kindName)}</span>
          <nav className="se-tabs" role="tablist">
            {offered
              .filter(([, , on]) => on)
              .map(([key, label]) => (
                <button
                  key={key}
                  role="tab"
                  aria-selected={key === shown}
                  className={key === shown ? "tab on" : "tab"}
                  onClick={() => setTab(key)}
                >
                  {label}
                </button>
              ))}
          </nav>
          <span className="spacer" />
          <button onClick={onAssemble}>{translate("Assemble…")}</button>
        </header>
        <div className="se-sources">
          <span className="hint">
            {armed === null
              ? translate("Drag onto a knob to move it:")
              : translate("Now click the knob to move")}
          </span>
          {sources.map((source) => (
            <button
              key={source}
              className={armed === source ? "se-chip armed" : "se-chip"}
              data-source={source}
              style={{ borderColor: sourceColour(source), color: sourceColour(source) }}
              onPointerDown={(event) => {
                event.preventDefault();
                setDrag({ source, moved: false, x: event.clientX, y: event.clientY });
              }}
            >
              {synthChoiceLabel(source) ?? source}
            </button>
          ))}
          {error && <span className="hint error">{error}</span>}
        </div>
        <div className="se-body">
          {shown === "oscillators" && (
            <OscillatorsTab
              layout={layout}
              node={node}
              descriptor={descriptor}
              editNode={editNode}
              recordings={recordings ?? (() => null)}
              recordingsLine={recordingsLine ?? (() => "")}
              wavetable={wavetable}
            />
          )}
          {shown === "filters" && <FiltersTab layout={layout} />}
          {shown === "envelopes" && (
            <EnvelopesTab layout={layout} node={node} descriptor={descriptor} />
          )}
          {shown === "lfos" && <LfosTab layout={layout} node={node} descriptor={descriptor} />}
          {shown === "voice" && <VoiceTab />}
          {shown === "matrix" && (
            <MatrixTab
              layout={layout}
              node={node}
              descriptor={descriptor}
              sources={sources}
              services={services}
              editNode={editNode}
            />
          )}
        </div>
        {drag?.moved && <DragGhost source={drag.source} x={drag.x} y={drag.y} />}
      </div>
    </SynthEditorContext.Provider>
  );
}
