// The transport bar under the editor: play, the preview source, tempo, the
// processed or original sound, DAW follow, the message place, level meters,
// volume and the save state; the piano above it for instruments. Every call
// but "load_audio_file" is fire and forget: the bar shows what it asked for.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../bridge/shell";
import { writeFlag, writeText } from "../bridge/storage";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { isInstrumentProject } from "../model/catalogue";
import { dropIntoSampler } from "../sound/zones/drop";
import { PREF, preferences } from "../store/preferences";
import { isTypingTarget } from "./keys";
import { LevelMeter, levelFeed } from "./LevelMeter";
import { holdLevels, sameBars } from "./levels";
import { startMeterPoll } from "./meterPoll";
import { PianoKeys } from "./PianoKeys";
import { TempoBox } from "./TempoBox";
import {
  AUDIO_EXTENSIONS,
  LOOP_LABELS,
  PHRASE_LABELS,
  audioPaths,
  dawStatus,
  sourceLabel,
} from "./texts";
import "./transport.css";

const ignore = () => undefined;
const START_VOLUME = 0.8;
const SAVE_TEXTS = { saved: "Saved", saving: "Saving…", error: "Not saved" } as const;

/** A failure with the file it is about named first, unless its text names it already. */
export function namingFile(path: string, reason: string): string {
  const name = path.split(/[\\/]/).pop() ?? path;
  return reason.includes(name) ? reason : `${name}: ${reason}`;
}

export function TransportBar() {
  const { api, shell, store } = useServices();
  const info = useStudio((s) => s.info);
  const saveState = useStudio((s) => s.saveState);
  const instrument = useStudio(
    (s) => s.project !== null && isInstrumentProject(s.project, s.modules),
  );

  const [playing, setPlaying] = useState(false);
  const [bypass, setBypass] = useState(false);
  const [volume, setVolume] = useState(START_VOLUME);
  const [source, setSource] = useState("mix");
  const [fileName, setFileName] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [follow, setFollow] = useState(preferences.dawFollow);
  const [dawCount, setDawCount] = useState(0);
  // The held levels change on every poll; the bars move only when they would
  // look different, and the bar itself is not drawn again for them.
  const held = useRef<number[]>([0, 0, 0, 0]);
  const [levels] = useState(() => levelFeed(held.current));
  const [phrase, setPhrase] = useState(preferences.phrase);
  const playingNow = useRef(false);

  const setPlay = useCallback(
    (on: boolean) => {
      playingNow.current = on;
      setPlaying(on);
      api.transport({ play: on }).catch(ignore);
    },
    [api],
  );

  // A new bar starts with the processed sound and the full mix, so it tells
  // the back end, which still holds what the previous project left.
  const startedAsEffect = useRef(!instrument);
  useEffect(() => {
    api.transport({ volume: START_VOLUME, bypass: false }).catch(ignore);
    if (startedAsEffect.current) api.selectLoop("mix").catch(ignore);
  }, [api]);

  useEffect(() => {
    api.selectPhrase(phrase === "" ? null : phrase).catch(ignore);
    writeText(PREF.phrase, phrase);
  }, [api, phrase]);

  useEffect(() => {
    api.setDawFollow(follow).catch(ignore);
    writeFlag(PREF.dawFollow, follow);
  }, [api, follow]);

  useEffect(
    () =>
      startMeterPoll(
        () => api.meters([]),
        (answer) => {
          const { daw, peaks } = (answer ?? {}) as { daw?: unknown; peaks?: unknown };
          if (typeof daw === "number") setDawCount(daw);
          held.current = holdLevels(held.current, peaks);
          if (!sameBars(levels.getState(), held.current)) levels.setState(held.current, true);
        },
      ),
    [api, levels],
  );

  useEffect(() => {
    const root = document.documentElement;
    root.classList.toggle("playing", playing);
    return () => root.classList.remove("playing");
  }, [playing]);

  const loadAudio = useCallback(
    (path: string) => {
      setMessage(null);
      api.loadAudioFile(path).then(
        (name) => {
          setFileName(name);
          setSource("file");
          setPlay(true);
        },
        (error: unknown) => setMessage(namingFile(path, errorText(error))),
      );
    },
    [api, setPlay],
  );

  // Audio files dropped anywhere on the window play through the plugin.
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    shell
      .onDrop((drop) => {
        const paths = audioPaths(drop.paths);
        if (paths.length === 0) return;
        void dropIntoSampler({ api, store }, paths).then((result) => {
          if (result !== undefined) setMessage(result);
          else loadAudio(paths[0] as string);
        });
      })
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      }, ignore);
    return () => {
      gone = true;
      stop?.();
    };
  }, [api, store, shell, loadAudio]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.code !== "Space" || event.repeat || isTypingTarget(event.target)) return;
      event.preventDefault();
      setPlay(!playingNow.current);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [setPlay]);

  if (info?.audioError) {
    return (
      <footer className="transport-area">
        <div className="transport no-audio">
          <span className="audio-hint">
            {translate("Audio is not available: {error}", { error: info.audioError })}
          </span>
        </div>
      </footer>
    );
  }

  const setSound = (original: boolean) => {
    setBypass(original);
    api.transport({ bypass: original }).catch(ignore);
  };

  const chooseSource = (id: string) => {
    if (id === "pick") {
      shell
        .open({
          title: translate("Choose an audio file"),
          filters: [{ name: translate("Audio"), extensions: AUDIO_EXTENSIONS }],
        })
        .then((chosen) => {
          const path = Array.isArray(chosen) ? chosen[0] : chosen;
          if (typeof path === "string") loadAudio(path);
        }, ignore);
      return;
    }
    if (id === "file") return;
    setSource(id);
    api.selectLoop(id).catch(ignore);
  };

  const sourceChoice = instrument ? (
    <select
      className="source"
      title={translate(
        "What Studio plays through your instrument. You can always play the keys below too.",
      )}
      value={phrase}
      onChange={(event) => setPhrase(event.target.value)}
    >
      {(info?.phrases ?? []).map((id) => (
        <option key={id} value={id}>
          {sourceLabel(PHRASE_LABELS, id)}
        </option>
      ))}
      <option value="">{translate("Only the keys")}</option>
    </select>
  ) : (
    <select
      className="source"
      value={source}
      onChange={(event) => chooseSource(event.target.value)}
    >
      {(info?.loops ?? []).map((id) => (
        <option key={id} value={id}>
          {sourceLabel(LOOP_LABELS, id)}
        </option>
      ))}
      {fileName !== null && <option value="file">{`♪ ${fileName}`}</option>}
      <option value="pick">{translate("Your audio file…")}</option>
    </select>
  );
  // The hint shrinks to the room left; its tooltip holds the whole text.
  const dropText =
    message ?? translate("Drop an audio file anywhere to hear it through the plugin");

  return (
    <footer className="transport-area">
      {instrument && <PianoKeys />}
      <div className="transport">
        <button
          className={playing ? "play on" : "play"}
          title="Space"
          aria-label={translate(playing ? "Stop" : "Play")}
          onClick={() => setPlay(!playingNow.current)}
        >
          <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
            {playing ? (
              <rect x="3" y="3" width="10" height="10" rx="1.5" fill="currentColor" />
            ) : (
              <path d="M4.5 2.5v11l9-5.5z" fill="currentColor" />
            )}
          </svg>
        </button>
        {sourceChoice}
        <TempoBox />
        {!instrument && (
          <Segmented
            choices={[
              {
                label: translate("Effect"),
                on: bypass ? null : "on fx",
                pick: () => setSound(false),
              },
              {
                label: translate("Original"),
                on: bypass ? "on" : null,
                pick: () => setSound(true),
              },
            ]}
          />
        )}
        <Segmented
          className="follow"
          title={translate(
            "Where the controls you turn in Studio go. With “Studio + DAW” the plugin open in your DAW follows too, like turning its own knob (your DAW can record it as automation). Needs Live updates on, in the Export tab.",
          )}
          choices={[
            {
              label: translate("Studio only"),
              on: follow ? null : "on",
              pick: () => setFollow(false),
            },
            {
              label: translate("Studio + DAW"),
              on: follow ? "on fx" : null,
              pick: () => setFollow(true),
            },
          ]}
        />
        {follow && (
          <span className={dawCount > 0 ? "daw-status on" : "daw-status"}>
            {dawStatus(dawCount)}
          </span>
        )}
        {/* A message stands above the bar, whole at any width; a press on it puts it away. */}
        <span
          className={message === null ? "drop-hint" : "drop-hint message"}
          role={message === null ? undefined : "alert"}
          title={dropText}
          onClick={() => setMessage(null)}
        >
          {dropText}
        </span>
        <span className="levels">
          <span className="level-label">IN</span>
          <LevelMeter feed={levels} left={0} />
          <span className="level-label">OUT</span>
          <LevelMeter feed={levels} left={2} />
        </span>
        <input
          className="vol"
          type="range"
          min={0}
          max={1.2}
          step={0.01}
          value={volume}
          aria-label={translate("Volume")}
          onChange={(event) => {
            const value = Number(event.target.value);
            setVolume(value);
            api.transport({ volume: value }).catch(ignore);
          }}
        />
        <span className={`save-state ${saveState}`}>{translate(SAVE_TEXTS[saveState])}</span>
      </div>
    </footer>
  );
}

interface SegmentChoice {
  label: string;
  /** The class of the chosen entry, or null while it is not chosen. */
  on: string | null;
  pick: () => void;
}

/** Buttons side by side, one of them marked as chosen. */
function Segmented({
  choices,
  className = "",
  title,
}: {
  choices: SegmentChoice[];
  className?: string;
  title?: string;
}) {
  return (
    <div className={`seg ${className}`.trim()} title={title}>
      {choices.map((choice) => (
        <button key={choice.label} className={choice.on ?? ""} onClick={choice.pick}>
          {choice.label}
        </button>
      ))}
    </div>
  );
}
