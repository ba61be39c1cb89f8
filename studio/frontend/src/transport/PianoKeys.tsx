// The on-screen piano of an instrument project: 60 keys played with the
// pointer (softer towards the top of a key) and with the computer keyboard,
// A to K and the keys around them, Z and X for the octave.
import { useCallback, useEffect, useRef, useState, type PointerEvent } from "react";
import { useServices } from "../frame/context";
import { translate } from "../i18n/language";
import {
  KEY_VELOCITY,
  LOWEST_MAX,
  LOWEST_START,
  OCTAVE_MAX,
  OCTAVE_START,
  isTypingTarget,
  keyNote,
  noteName,
  pianoLayout,
  pressVelocity,
} from "./keys";

const NOTE_ON = 0;
const NOTE_OFF = 1;

export function PianoKeys() {
  const { api } = useServices();
  const [lowest, setLowest] = useState(LOWEST_START);
  const [octave, setOctave] = useState(OCTAVE_START);
  const [sounding, setSounding] = useState<ReadonlySet<number>>(new Set());
  const octaveNow = useRef(OCTAVE_START);
  const heldKeys = useRef(new Map<string, number>());
  const pointerNote = useRef<number | null>(null);

  const play = useCallback(
    (note: number, velocity: number) => {
      api.playNote(NOTE_ON, note, velocity).catch(() => undefined);
      setSounding((now) => new Set(now).add(note));
    },
    [api],
  );
  const end = useCallback(
    (note: number) => {
      api.playNote(NOTE_OFF, note, 0).catch(() => undefined);
      setSounding((now) => {
        const next = new Set(now);
        next.delete(note);
        return next;
      });
    },
    [api],
  );

  useEffect(() => {
    const held = heldKeys.current;
    const onDown = (event: KeyboardEvent) => {
      if (event.repeat || event.metaKey || event.ctrlKey || event.altKey) return;
      if (isTypingTarget(event.target)) return;
      if (event.code === "KeyZ" || event.code === "KeyX") {
        const next = Math.min(
          OCTAVE_MAX,
          Math.max(0, octaveNow.current + (event.code === "KeyX" ? 1 : -1)),
        );
        octaveNow.current = next;
        setOctave(next);
        return;
      }
      const note = keyNote(event.code, octaveNow.current);
      if (note === null || held.has(event.code)) return;
      event.preventDefault();
      held.set(event.code, note);
      play(note, KEY_VELOCITY);
    };
    const onUp = (event: KeyboardEvent) => {
      const note = held.get(event.code);
      if (note === undefined) return;
      held.delete(event.code);
      end(note);
    };
    const onBlur = () => {
      for (const note of held.values()) end(note);
      held.clear();
    };
    window.addEventListener("keydown", onDown);
    window.addEventListener("keyup", onUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onDown);
      window.removeEventListener("keyup", onUp);
      window.removeEventListener("blur", onBlur);
      onBlur();
    };
  }, [play, end]);

  const keyAt = (x: number, y: number): { note: number; element: HTMLElement } | null => {
    const element = document.elementFromPoint?.(x, y);
    const key = element instanceof HTMLElement ? element.closest<HTMLElement>("[data-note]") : null;
    return key ? { note: Number(key.dataset.note), element: key } : null;
  };
  const velocityOn = (element: HTMLElement, y: number) => {
    const box = element.getBoundingClientRect();
    return pressVelocity(y, box.top, box.height);
  };
  const release = () => {
    if (pointerNote.current !== null) end(pointerNote.current);
    pointerNote.current = null;
  };
  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    const element = event.currentTarget;
    element.setPointerCapture?.(event.pointerId);
    release();
    const note = Number(element.dataset.note);
    pointerNote.current = note;
    play(note, velocityOn(element, event.clientY));
  };
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    if (pointerNote.current === null) return;
    const found = keyAt(event.clientX, event.clientY);
    if (!found || found.note === pointerNote.current) return;
    end(pointerNote.current);
    pointerNote.current = found.note;
    play(found.note, velocityOn(found.element, event.clientY));
  };
  const pointerHandlers = {
    onPointerDown,
    onPointerMove,
    onPointerUp: release,
    onLostPointerCapture: release,
  };

  const { whites, blacks, width } = pianoLayout(lowest);
  const octaveC = (octave + 1) * 12;
  return (
    <div className="piano-row">
      <div className="piano-nav">
        <button
          className="ghost icon"
          title={translate("Lower")}
          disabled={lowest <= 0}
          onClick={() => setLowest(lowest - 12)}
        >
          ‹
        </button>
        <span className="piano-lowest num">{noteName(lowest)}</span>
        <button
          className="ghost icon"
          title={translate("Higher")}
          disabled={lowest >= LOWEST_MAX}
          onClick={() => setLowest(lowest + 12)}
        >
          ›
        </button>
      </div>
      <div className="piano">
        {whites.map((key) => (
          <div
            key={key.note}
            data-note={key.note}
            className={sounding.has(key.note) ? "white down" : "white"}
            style={{ left: `${key.index * width}%`, width: `${width}%` }}
            {...pointerHandlers}
          >
            {key.note % 12 === 0 && <span className="c-label">{noteName(key.note)}</span>}
          </div>
        ))}
        {blacks.map((key) => (
          <div
            key={key.note}
            data-note={key.note}
            className={sounding.has(key.note) ? "black down" : "black"}
            style={{ left: `${key.left}%`, width: `${key.width}%` }}
            {...pointerHandlers}
          />
        ))}
      </div>
      <span
        className="keys-hint"
        title={translate("Play with the computer keys A to K; Z and X change the octave.")}
      >
        {translate("Keys A–K")} {noteName(octaveC)}
      </span>
    </div>
  );
}
