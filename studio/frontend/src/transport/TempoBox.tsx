// The tempo box: a free text field read when it loses the focus, arrows for
// one beat per minute up or down, and tap tempo. Every tempo it sets goes to
// the engine and into storage.
import { useEffect, useRef, useState } from "react";
import { writeNumber } from "../bridge/storage";
import { useServices } from "../frame/context";
import { translate } from "../i18n/language";
import { PREF, preferences } from "../store/preferences";
import { clampTempo, readTempoText, tap } from "./tempo";

export function TempoBox() {
  const { api } = useServices();
  const [tempo, setTempoValue] = useState(preferences.tempo);
  const [text, setText] = useState(() => String(preferences.tempo()));
  const taps = useRef<number[]>([]);

  useEffect(() => {
    api.transport({ tempo }).catch(() => undefined);
    writeNumber(PREF.tempo, tempo);
  }, [api, tempo]);

  const setTempo = (value: number) => {
    const next = clampTempo(value);
    setTempoValue(next);
    setText(String(next));
  };

  return (
    <div
      className="tempo"
      title={translate(
        "Tempo for the effects synced to the beat. In your DAW the plugin follows the song's tempo by itself.",
      )}
    >
      <input
        className="tempo-field num"
        type="text"
        inputMode="decimal"
        aria-label={translate("Tempo")}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={() => {
          const value = readTempoText(text);
          if (value === null) setText(String(tempo));
          else setTempo(value);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
          else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
            event.preventDefault();
            setTempo(tempo + (event.key === "ArrowUp" ? 1 : -1));
          }
        }}
      />
      <span className="unit">BPM</span>
      <button
        className="tap"
        onClick={() => {
          const result = tap(taps.current, Date.now());
          taps.current = result.taps;
          if (result.tempo !== null) setTempo(result.tempo);
        }}
      >
        {translate("Tap")}
      </button>
    </div>
  );
}
