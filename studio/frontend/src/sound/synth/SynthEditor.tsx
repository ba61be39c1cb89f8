// The synth editor over the Sound tab: tabs offered by the synth's layout, and
// modulation sources that are dragged (or armed and clicked) onto any knob to
// fill a slot of the modulation matrix.
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import { useServices, useStudio } from "../../frame/context";
import { translate } from "../../i18n/language";
import { nodesOf, type Json, type ModuleDescriptor, type Project } from "../../model/types";
import { blockLabel } from "../catalogue";
import { SynthEditorContext, type EditorContext } from "./controls";
import { editSynthNode } from "./edit";
import {
  findSetting,
  LAYOUT_SETTINGS,
  synthDescriptor,
  synthLayout,
  type SynthLayout,
} from "./layout";
import { synthChoiceLabel } from "./labels";
import {
  assignModulation,
  availableSources,
  MATRIX_FULL,
  MATRIX_SETTINGS,
  matrixSlots,
  modulationRings,
  slotInUse,
  sourceColour,
} from "./matrix";
import { EditorHead, offeredTabs, SourceChips, type SynthTab } from "./head";
import { OscillatorsTab } from "./oscillators";
import { SynthParams, useSettingsOf } from "./params";
import { EnvelopesTab, FiltersTab, LfosTab, MatrixTab, VoiceTab } from "./tabs";
import type { SettingServices } from "../inspector/setting";
import type { StudioStore } from "../../store/studio";
import { importWavetable } from "./wavetables";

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
 * own, moved on a layer of its own without drawing anything again, itself
 * included.
 */
function DragGhost({ source, x, y }: { source: string; x: number; y: number }) {
  const ghost = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const move = (event: PointerEvent) => {
      if (ghost.current)
        ghost.current.style.transform = `translate(${event.clientX + 10}px, ${event.clientY + 10}px)`;
    };
    window.addEventListener("pointermove", move);
    return () => window.removeEventListener("pointermove", move);
  }, []);
  return (
    <span
      ref={ghost}
      className="se-ghost"
      style={{ transform: `translate(${x + 10}px, ${y + 10}px)`, color: sourceColour(source) }}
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

/** The block's own name, the synth's name without one; null without the block. */
function titleOf(project: Project | null, id: string): string | null {
  const node = project === null ? undefined : nodesOf(project).find((n) => n?.id === id);
  if (!node) return null;
  return typeof node.label === "string" && node.label !== "" ? node.label : blockLabel("synth");
}

interface BodyProps {
  shown: SynthTab;
  layout: SynthLayout;
  descriptor: ModuleDescriptor | undefined;
  sources: string[];
  services: SettingServices & { store: StudioStore };
  editNode: (change: (block: Json) => void) => void;
  recordings: (k: number) => ReactNode;
  recordingsLine: (k: number) => string;
  wavetable: (k: number) => ReactNode;
}

/** The shown tab's cards; arming or dragging a chip does not draw them again. */
const EditorBody = memo(function EditorBody(props: BodyProps) {
  const { shown, layout, descriptor } = props;
  return (
    <div className="se-body">
      {shown === "oscillators" && (
        <OscillatorsTab
          layout={layout}
          descriptor={descriptor}
          editNode={props.editNode}
          recordings={props.recordings}
          recordingsLine={props.recordingsLine}
          wavetable={props.wavetable}
        />
      )}
      {shown === "filters" && <FiltersTab layout={layout} />}
      {shown === "envelopes" && <EnvelopesTab layout={layout} />}
      {shown === "lfos" && <LfosTab layout={layout} />}
      {shown === "voice" && <VoiceTab />}
      {shown === "matrix" && (
        <MatrixTab
          layout={layout}
          descriptor={descriptor}
          sources={props.sources}
          services={props.services}
          editNode={props.editNode}
        />
      )}
    </div>
  );
});

const NO_RECORDINGS = () => null;
const NO_LINE = () => "";

export function SynthEditor({
  node: id,
  onClose,
  onAssemble,
  recordings = NO_RECORDINGS,
  recordingsLine = NO_LINE,
}: SynthEditorProps) {
  const { api, store, shell } = useServices();
  const modules = useStudio((s) => s.modules);
  const descriptor = synthDescriptor(modules);
  const params = useMemo(() => new SynthParams(store, id), [store, id]);
  // What the editor itself shows of the block, each read as text: a knob's
  // edit changes none of them, and draws nothing here.
  const title = useStudio((s) => titleOf(s.project, id));
  const layoutText = useSettingsOf(params, LAYOUT_SETTINGS, (stored) =>
    JSON.stringify(synthLayout({ params: stored }, descriptor)),
  );
  const layout = useMemo(() => JSON.parse(layoutText) as SynthLayout, [layoutText]);
  // The knobs draw again when the rings change, not on every edit of the block.
  const ringKey = useSettingsOf(params, MATRIX_SETTINGS, (stored) =>
    matrixSlots({ params: stored }, descriptor)
      .filter(slotInUse)
      .map((slot) => `${slot.dest} ${slot.source} ${slot.amount}`)
      .join("|"),
  );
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
  const rings = useMemo(
    () => modulationRings(matrixSlots({ params: params.params }, descriptor)),
    // The ring key stands for the slots in use that it is read from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [ringKey, params, descriptor],
  );
  const context = useMemo<EditorContext>(
    () => ({ node: id, descriptor, services, params, rings, destinations, pressDestination }),
    [id, descriptor, services, params, rings, destinations, pressDestination],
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
  const pressChip = useCallback((source: string, event: ReactPointerEvent) => {
    event.preventDefault();
    setDrag({ source, moved: false, x: event.clientX, y: event.clientY });
  }, []);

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
      if (moved) return;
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

  const sources = useMemo(() => availableSources(layout), [layout]);
  if (title === null) return null;
  const shown = offeredTabs(layout).some(([key]) => key === tab) ? tab : "oscillators";
  const targeting = drag !== null || armed !== null;

  return (
    <SynthEditorContext.Provider value={context}>
      <div
        className={targeting ? "synth-editor targeting" : "synth-editor"}
        role="region"
        aria-label={translate("Synth editor")}
      >
        <EditorHead
          title={title}
          layout={layout}
          shown={shown}
          onTab={setTab}
          onClose={onClose}
          onAssemble={onAssemble}
        />
        <SourceChips sources={sources} armed={armed} error={error} onPress={pressChip} />
        <EditorBody
          shown={shown}
          layout={layout}
          descriptor={descriptor}
          sources={sources}
          services={services}
          editNode={editNode}
          recordings={recordings}
          recordingsLine={recordingsLine}
          wavetable={wavetable}
        />
        {drag?.moved && <DragGhost source={drag.source} x={drag.x} y={drag.y} />}
      </div>
    </SynthEditorContext.Provider>
  );
}
