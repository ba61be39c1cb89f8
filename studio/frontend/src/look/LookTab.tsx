// The Look tab: the designer of the plug-in's own interface. Left: the add
// buttons, the layers and the controls not placed yet; middle: the toolbar,
// the stage and its notices; right: the selected layer's inspector or the
// window's settings. It keeps the back end's preview loaded with the project.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { shallow } from "zustand/shallow";
import type { BackendApi } from "../bridge/api";
import { useServices, useStudio } from "../frame/context";
import { keyNames } from "../frame/platform";
import { translate } from "../i18n/language";
import { duplicateLayer, removeLayer } from "../model/gui/edit";
import { findLayer, unplacedControls } from "../model/gui/paths";
import { addPalette } from "../model/gui/templates";
import { deepCopy, isObject, type Control, type Project } from "../model/types";
import type { StudioStore } from "../store/studio";
import { LookContext, withFontPreview, type FontPreview } from "./context";
import {
  designSize,
  emptyInfo,
  GuiLoadQueue,
  readInfo,
  type GuiInfo,
  type GuiInfoStore,
} from "./guiInfo";
import { LayerIcon } from "./icons";
import { LayerInspector } from "./inspector/LayerInspector";
import { LayerList } from "./LayerList";
import {
  addBackgroundImage,
  addControlCell,
  addPaletteEntry,
  customise,
  layerClipboard,
  pasteLayer,
  type LookOps,
} from "./operations";
import { GuiStage, type Mode } from "./stage/GuiStage";
import type { Zoom } from "./stage/geometry";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { WindowPanel } from "./WindowPanel";
import "./look.css";

/**
 * Keeps the preview renderer loaded with the project (and the font being
 * previewed): one "gui_load" in flight, one follow-up for any number of changes.
 */
export function useGuiInfoLoader(
  store: StudioStore,
  api: Pick<BackendApi, "guiLoad">,
  preview: FontPreview | null,
): GuiInfoStore {
  const info = useMemo<GuiInfoStore>(() => createStore<GuiInfo>()(() => emptyInfo()), []);
  const project = useStudio((s) => s.project);
  const dir = useStudio((s) => s.dir);
  const previewRef = useRef(preview);
  previewRef.current = preview;
  const queue = useMemo(
    () =>
      new GuiLoadQueue(
        () => {
          const { project: latest, dir: folder } = store.getState();
          if (!latest || folder === null) return null;
          return { dir: folder, json: JSON.stringify(withFontPreview(latest, previewRef.current)) };
        },
        (d, json) => api.guiLoad(d, json),
        (answer, error) =>
          info.setState(
            (previous) => (error === null ? readInfo(answer, previous) : { ...previous, error }),
            true,
          ),
      ),
    [store, api, info],
  );
  useEffect(() => () => queue.stop(), [queue]);
  useEffect(() => queue.request(), [queue, project, dir, preview]);
  return info;
}

const isTextField = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    (target instanceof HTMLInputElement &&
      !["button", "checkbox", "radio", "range", "color"].includes(target.type)));

const ZOOMS: { value: Zoom; label: string }[] = [
  { value: "fit", label: "Fit" },
  { value: 0.5, label: "50%" },
  { value: 1, label: "100%" },
  { value: 1.5, label: "150%" },
  { value: 2, label: "200%" },
];

const NO_GUI: Record<string, never> = {};

export function LookTab() {
  const { store, api, shell, platform } = useServices();
  const project = useStudio((s) => s.project);
  const selected = useStudio((s) => s.selectedLayer);
  const [preview, setFontPreview] = useState<FontPreview | null>(null);
  const info = useGuiInfoLoader(store, api, preview);
  // The tab shows the size and the error: the outlines, which follow each move
  // of a layer drag, are drawn by the stage alone.
  const infoSize = useStore(info, (i) => i.size);
  const infoError = useStore(info, (i) => i.error);
  const [mode, setMode] = useState<Mode>("edit");
  const [zoom, setZoom] = useState<Zoom>("fit");
  const [shake, setShake] = useState(0);
  const modeRef = useRef(mode);
  modeRef.current = mode;

  const ops: LookOps = useMemo(
    () => ({
      store,
      api,
      shell,
      info: info.getState,
      added: (path) => {
        store.getState().selectLayer(path);
        setMode("edit");
      },
    }),
    [store, api, shell, info],
  );
  const look = useMemo(() => ({ setFontPreview }), []);

  const gui = isObject(project?.gui) ? project.gui : NO_GUI;
  const custom = Array.isArray(gui.layers);
  const size = designSize({ size: infoSize }, gui);

  // Selection upkeep: a path that no longer finds a layer is cleared.
  useEffect(() => {
    if (selected && !findLayer(gui, selected)) store.getState().selectLayer(null);
  }, [store, selected, gui]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (modeRef.current !== "edit" || isTextField(event.target)) return;
      const state = store.getState();
      const path = state.selectedLayer;
      const cmd = event.metaKey || event.ctrlKey;
      const key = event.key.toLowerCase();
      if (event.key === "Escape") {
        state.selectLayer(null);
        return;
      }
      if (cmd && key === "v" && layerClipboard.layer) {
        event.preventDefault();
        void pasteLayer(ops);
        return;
      }
      const layer =
        path && isObject(state.project?.gui) ? findLayer(state.project.gui, path) : undefined;
      if (!path || !layer) return;
      if (event.key === "Backspace" || event.key === "Delete") {
        event.preventDefault();
        state.edit((draft) => removeLayer(draft.gui, path), { live: true });
        state.selectLayer(null);
      } else if (cmd && key === "d") {
        event.preventDefault();
        let copy: string | undefined;
        state.edit((draft) => void (copy = duplicateLayer(draft.gui, path)), { live: true });
        state.selectLayer(copy ?? null);
      } else if (cmd && key === "c") {
        layerClipboard.layer = deepCopy(layer);
      } else if (event.key.startsWith("Arrow")) {
        event.preventDefault();
        const step = event.shiftKey ? 10 : 1;
        const [dx, dy] = {
          ArrowLeft: [-step, 0],
          ArrowRight: [step, 0],
          ArrowUp: [0, -step],
          ArrowDown: [0, step],
        }[event.key] ?? [0, 0];
        state.edit(
          (draft) => {
            const l = findLayer(draft.gui, path);
            if (!l) return;
            l.x = (typeof l.x === "number" ? l.x : 0) + (dx as number);
            l.y = (typeof l.y === "number" ? l.y : 0) + (dy as number);
          },
          { live: true, coalesce: `nudge:${path}` },
        );
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [store, ops]);

  const onEditAttempt = useCallback(() => setShake((n) => n + 1), []);
  // Worked out per change of the project, not per answer of the stage during a drag,
  // and the same list while it holds the same controls: a layer's nudge or move does
  // not draw the left column again.
  const unplacedList = useRef<Control[]>([]);
  const unplaced = useMemo(() => {
    const now = project ? unplacedControls(project as Project) : [];
    if (!shallow(now, unplacedList.current)) unplacedList.current = now;
    return unplacedList.current;
  }, [project]);
  // The side columns are drawn again for what they show, not for each answer of
  // the stage (one per pointer move while a layer is dragged).
  const left = useMemo(
    () => (
      <aside className="look-left">
        {(["controls", "graphics"] as const).map((group) => (
          <section key={group}>
            <h4>{translate(group === "controls" ? "Add a control" : "Add graphics")}</h4>
            <div className="palette">
              {addPalette
                .filter((entry) => entry.group === group)
                .map((entry) => (
                  <button
                    key={entry.type}
                    data-kind={entry.type}
                    onClick={() => void addPaletteEntry(ops, entry.type)}
                  >
                    <LayerIcon kind={entry.type} />
                    {translate(entry.label)}
                  </button>
                ))}
            </div>
          </section>
        ))}
        <h4>{translate("Layers")}</h4>
        {custom ? (
          <LayerList />
        ) : (
          <p className="hint">{translate("The automatic interface has no layers yet.")}</p>
        )}
        {unplaced.length > 0 && (
          <section className="unplaced">
            <p>{translate("Controls not on the interface yet:")}</p>
            {unplaced.map((control) => (
              <button key={control.id} onClick={() => void addControlCell(ops, control.id)}>
                {"+ "}
                {control.name ?? control.id}
              </button>
            ))}
          </section>
        )}
      </aside>
    ),
    [ops, custom, unplaced],
  );
  const [width, height] = size;
  const right = useMemo(
    () => (
      <aside className="look-right">
        {selected && findLayer(gui, selected) ? (
          <LayerInspector key={selected} path={selected} />
        ) : (
          <WindowPanelSlot size={[width, height]} custom={custom} ops={ops} />
        )}
      </aside>
    ),
    [selected, gui, width, height, custom, ops],
  );
  if (!project) return null;

  return (
    <LookContext.Provider value={look}>
      <div className="look-tab">
        {left}
        <div className="look-middle">
          <div className="look-toolbar">
            <div className="choice">
              <button
                className={mode === "edit" ? "on" : undefined}
                onClick={() => setMode("edit")}
              >
                {"✎ "}
                {translate("Design")}
              </button>
              <button
                className={mode === "try" ? "on" : undefined}
                onClick={() => {
                  setMode("try");
                  store.getState().selectLayer(null);
                }}
              >
                {"▶ "}
                {translate("Try it")}
              </button>
            </div>
            <span className="hint">
              {keyNames(
                translate(
                  mode === "try"
                    ? "Turn the knobs: you hear the result with the sound playing below."
                    : custom
                      ? "Drag to move, handles to resize: ⇧ = free (stretches the content too), ⌥ on a group = frame only. Double-click to go inside a group; ⌥ while moving = no snapping."
                      : "Automatic interface: one knob per control.",
                ),
                platform,
              )}
            </span>
            <span className="design-size">{`${Math.round(size[0])} × ${Math.round(size[1])}`}</span>
            <select
              className="zoom"
              value={String(zoom)}
              onChange={(event) =>
                setZoom(event.target.value === "fit" ? "fit" : Number(event.target.value))
              }
            >
              {ZOOMS.map((z) => (
                <option key={String(z.value)} value={String(z.value)}>
                  {translate(z.label)}
                </option>
              ))}
            </select>
          </div>
          {!custom && (
            <div
              key={shake}
              className={shake > 0 ? "auto-bar shake" : "auto-bar"}
              data-testid="auto-bar"
            >
              <div>
                <strong>{translate("This is the automatic interface.")}</strong>{" "}
                {translate(
                  "It updates by itself when you add controls. Want to design your own? Everything stays editable.",
                )}
              </div>
              <button className="primary" onClick={() => void customise(ops)}>
                {translate("Customise")}
              </button>
            </div>
          )}
          {infoError !== null && (
            <div className="banner look-error" role="alert">
              <strong>{`${translate("Something doesn't work yet")}:`}</strong> {infoError}{" "}
              {translate("The preview shows the last working version.")}
            </div>
          )}
          <GuiStage
            info={info}
            mode={mode}
            zoom={zoom}
            editable={custom}
            onEditAttempt={onEditAttempt}
          />
        </div>
        {right}
      </div>
    </LookContext.Provider>
  );
}

function WindowPanelSlot({
  size,
  custom,
  ops,
}: {
  size: [number, number];
  custom: boolean;
  ops: LookOps;
}) {
  return (
    <WindowPanel
      size={size}
      custom={custom}
      customise={() => void customise(ops)}
      addBackgroundImage={() => void addBackgroundImage(ops)}
    />
  );
}
