// The canvas in the middle of the Look tab: the back end's rendering of the
// plug-in's interface, and in Design mode the editor on top of it (pick, move
// with snapping, resize with handles), in Try mode the plug-in itself.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import { useServices, useStudio } from "../../frame/context";
import { ancestorScale, findLayer, isLockedPath } from "../../model/gui/paths";
import { isObject } from "../../model/types";
import { readInfo, type GuiInfoStore } from "../guiInfo";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import {
  applyResize,
  boundsOf,
  canvasSize,
  cursorOf,
  HANDLE_CURSORS,
  hitTest,
  insideQuad,
  mouseModifiers,
  moveTo,
  pickPath,
  resizeStart,
  resizeTo,
  snapLines,
  STAGE_MARGIN,
  zoomFactor,
  type Handle,
  type MoveStart,
  type ResizeStart,
  type SnapLines,
  type Zoom,
} from "./geometry";
import { GuiOverlay, type Guides } from "./GuiOverlay";
import { GuiRequestPopup, type GuiRequest } from "./GuiRequestPopup";
import { FrameLoop, MouseQueue, MoveQueue } from "./queues";
import { ClickCounter } from "./clicks";

export type Mode = "edit" | "try";

type Modifiers = { shiftKey: boolean; altKey: boolean; metaKey: boolean; ctrlKey: boolean };
type PointerLike = { clientX: number; clientY: number } & Modifiers;
const modifiersOf = (e: Modifiers): Modifiers => ({
  shiftKey: e.shiftKey,
  altKey: e.altKey,
  metaKey: e.metaKey,
  ctrlKey: e.ctrlKey,
});

type Drag =
  | { kind: "try"; press: Promise<boolean> }
  | {
      kind: "move";
      start: MoveStart;
      from: [number, number];
      moved: { x: number; y: number } | null;
      lines: SnapLines;
    }
  | { kind: "resize"; start: ResizeStart; from: [number, number]; size: [number, number] | null };

export interface GuiStageProps {
  /** The GUI info, which the stage replaces with the answers of its moves. */
  info: GuiInfoStore;
  mode: Mode;
  zoom: Zoom;
  editable: boolean;
  onEditAttempt: () => void;
}

const NO_GUIDES: Guides = { x: null, y: null };

const NO_GUI: Record<string, never> = {};
export function GuiStage({ info, mode, zoom, editable, onEditAttempt }: GuiStageProps) {
  const { store, api } = useServices();
  const gui = useStudio((s) => (isObject(s.project?.gui) ? s.project.gui : NO_GUI));
  const selected = useStudio((s) => s.selectedLayer);
  const stage = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [area, setArea] = useState<[number, number]>([800, 500]);
  const [hover, setHover] = useState<string | null>(null);
  const guides = useMemo(() => createStore<Guides>()(() => NO_GUIDES), []);
  const putGuides = (next: Guides) => guides.setState(next, true);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [cursor, setCursor] = useState("default");
  const [request, setRequest] = useState<GuiRequest | null>(null);
  const dragRef = useRef<Drag | null>(null);
  // The drag is read by handlers before React draws again: the ref goes first.
  const putDrag = (next: Drag | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  const size = useStore(info, (i) => i.size);
  const M = zoomFactor(zoom, area, size);
  const dims = canvasSize(size, M, typeof window === "undefined" ? 1 : window.devicePixelRatio);

  useLayoutEffect(() => {
    const el = stage.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() =>
      setArea([
        Math.max(1, el.clientWidth - STAGE_MARGIN),
        Math.max(1, el.clientHeight - STAGE_MARGIN),
      ]),
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const loop = useMemo(
    () =>
      new FrameLoop((w, h, force, since) => api.guiFrameSince(w, h, force, since), {
        size: () => [canvas.current?.width ?? 0, canvas.current?.height ?? 0],
        draw: (pixels, x, y, w, h) => {
          canvas.current?.getContext("2d")?.putImageData(new ImageData(pixels, w, h), x, y);
        },
      }),
    [api],
  );
  const moves = useMemo(
    () =>
      new MoveQueue(
        (m) => api.guiMoveLayer(m.path, m.x, m.y),
        (answer) => {
          const shown = info.getState();
          const next = readInfo(answer, shown);
          // An answer that moves nothing waits for no frame.
          if (next === shown) return;
          // The outlines move in the paint that shows the layer's pixels where they went.
          loop.afterFrame(() =>
            info.setState((now) => (now === shown ? next : readInfo(answer, now)), true),
          );
        },
      ),
    [api, info, loop],
  );
  useEffect(() => {
    let frame = 0;
    const run = () => {
      // While a layer move is on its way the frame waits for its answer, which asks for it.
      if (!moves.pending) loop.tick();
      frame = requestAnimationFrame(run);
    };
    frame = requestAnimationFrame(run);
    return () => cancelAnimationFrame(frame);
  }, [loop, moves]);

  const point = (event: { clientX: number; clientY: number }): [number, number] => {
    const box = canvas.current?.getBoundingClientRect();
    if (!box) return [0, 0];
    return [(event.clientX - box.left) / M, (event.clientY - box.top) / M];
  };

  // The outlines are read when used: the stage is not drawn again for each answer of a move.
  const boxOf = (path: string | null) =>
    path ? info.getState().boxes.find((b) => b.path === path) : undefined;

  const clickCounter = useMemo(() => new ClickCounter(), []);
  const mouse = useMemo(
    () =>
      new MouseQueue((c) =>
        api.guiMouse(c.kind, c.x, c.y, c.mods, c.clicks, c.delta).then((answer) => {
          if (isObject(answer)) setCursor(cursorOf(answer.cursor));
          return answer;
        }),
      ),
    [api],
  );
  const sendMouse = (kind: number, event: PointerLike, clicks: number, delta: number) => {
    const [x, y] = point(event);
    return mouse.push({ kind, x, y, mods: mouseModifiers(event), clicks, delta });
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const clicks = clickCounter.press(event);
    if (mode === "try") {
      // Drags and the release wait for the press's answer: a press that raised a
      // request ends there, and nothing more is sent for it.
      const press = sendMouse(0, event, clicks, 0).then((answer) => {
        if (!isObject(answer) || !isObject(answer.request)) return false;
        if (dragRef.current?.kind === "try" && dragRef.current.press === press) {
          putDrag(null);
        }
        setRequest(answer.request as GuiRequest);
        void store.getState().syncParams();
        return true;
      });
      putDrag({ kind: "try", press });
      return;
    }
    if (!editable) {
      onEditAttempt();
      return;
    }
    const [x, y] = point(event);
    const { boxes } = info.getState();
    const selectedBox = boxOf(selected);
    const handle = (event.target as HTMLElement).dataset?.handle as Handle | undefined;
    if (handle && selected && selectedBox) {
      const start = resizeStart(
        gui,
        selected,
        handle,
        boundsOf(selectedBox.quad),
        ancestorScale(gui, selected),
      );
      if (start)
        putDrag({ kind: "resize", start, from: [event.clientX, event.clientY], size: null });
      return;
    }
    let path: string | null = null;
    if (
      clicks < 2 &&
      selected &&
      selectedBox &&
      insideQuad(selectedBox.quad, x, y) &&
      !isLockedPath(gui, selected)
    )
      path = selected;
    else {
      const hit = hitTest(boxes, gui, x, y);
      path = hit ? pickPath(boxes, hit, clicks, selected) : null;
    }
    store.getState().selectLayer(path);
    const layer = path ? findLayer(gui, path) : undefined;
    const box = boxOf(path);
    if (!path || !layer || !box) return;
    putDrag({
      kind: "move",
      start: {
        path,
        x0: typeof layer.x === "number" ? layer.x : 0,
        y0: typeof layer.y === "number" ? layer.y : 0,
        bounds: boundsOf(box.quad),
        scale: ancestorScale(gui, path),
      },
      from: [event.clientX, event.clientY],
      moved: null,
      lines: snapLines(boxes, path, size),
    });
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = dragRef.current;
    if (mode === "try") {
      if (current?.kind !== "try") void sendMouse(3, event, 0, 0);
      else {
        const at = { clientX: event.clientX, clientY: event.clientY, ...modifiersOf(event) };
        void current.press.then((raised) => {
          if (!raised) void sendMouse(1, at, 0, 0);
        });
      }
      return;
    }
    if (!current || current.kind === "try") {
      if (!editable) return;
      const [x, y] = point(event);
      const { boxes } = info.getState();
      const hit = hitTest(boxes, gui, x, y);
      const path = hit ? pickPath(boxes, hit, 1, selected) : null;
      setHover(path !== selected ? path : null);
      setCursor(hit ? "move" : "default");
      return;
    }
    const travel: [number, number] = [
      (event.clientX - current.from[0]) / M,
      (event.clientY - current.from[1]) / M,
    ];
    if (current.kind === "move") {
      const result = moveTo(current.start, travel, {
        shift: event.shiftKey,
        alt: event.altKey,
        M,
        size,
        boxes: info.getState().boxes,
        lines: current.lines,
      });
      if (!result) return;
      // A move that changes nothing shown draws nothing: the guides only when they
      // change, and the position only through the back end's answer.
      const shown = guides.getState();
      if (result.guides.x !== shown.x || result.guides.y !== shown.y) putGuides(result.guides);
      if (current.moved?.x === result.x && current.moved?.y === result.y) return;
      moves.push({ path: current.start.path, x: result.x, y: result.y });
      dragRef.current = { ...current, moved: { x: result.x, y: result.y } };
    } else if (current.kind === "resize") {
      const result = resizeTo(current.start, travel, { shift: event.shiftKey, alt: event.altKey });
      const path = current.start.path;
      store.getState().edit(
        (draft) => {
          const layer = findLayer(draft.gui, path);
          if (layer) applyResize(layer, result);
        },
        { live: true, coalesce: `resize:${path}` },
      );
      putDrag({ ...current, size: [result.w, result.h] });
    }
  };

  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    const current = dragRef.current;
    putDrag(null);
    putGuides(NO_GUIDES);
    if (mode === "try") {
      if (current?.kind !== "try") return;
      const at = { clientX: event.clientX, clientY: event.clientY, ...modifiersOf(event) };
      void current.press.then((raised) => {
        if (!raised) void sendMouse(2, at, 0, 0).then(() => store.getState().syncParams());
      });
      return;
    }
    if (current?.kind === "move" && current.moved) {
      const { path } = current.start;
      const { x, y } = current.moved;
      store.getState().edit(
        (draft) => {
          const layer = findLayer(draft.gui, path);
          if (layer) {
            layer.x = x;
            layer.y = y;
          }
        },
        { live: true },
      );
    }
  };

  return (
    <div className="gui-stage" ref={stage}>
      <div className="gui-canvas-frame" style={{ width: dims.width, height: dims.height }}>
        <canvas
          ref={canvas}
          className="gui-canvas"
          width={dims.pixelsX}
          height={dims.pixelsY}
          style={{ width: dims.width, height: dims.height }}
        />
        <div
          className="gui-input"
          data-testid="gui-input"
          style={{ cursor: drag?.kind === "resize" ? HANDLE_CURSORS[drag.start.handle] : cursor }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerUp}
          onPointerLeave={() => {
            setHover(null);
            if (mode === "try" && !dragRef.current) setCursor("default");
          }}
          onWheel={(event) => {
            if (mode === "try") void sendMouse(4, event, 0, -event.deltaY * 0.1);
          }}
        >
          {mode === "edit" && (
            <GuiOverlay
              info={info}
              width={dims.width}
              height={dims.height}
              zoom={M}
              gui={gui}
              selected={selected}
              hover={hover}
              guides={guides}
              drag={drag === null ? null : drag.kind}
              resized={drag?.kind === "resize" ? drag.size : null}
            />
          )}
        </div>
        {request && <GuiRequestPopup request={request} zoom={M} onClose={() => setRequest(null)} />}
      </div>
    </div>
  );
}
