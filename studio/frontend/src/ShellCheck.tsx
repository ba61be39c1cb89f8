// The page until the studio's screens arrive: the frame with the logo, what
// the back end reports about itself, and the shell's facilities one click
// away (the menu's events, the file dialogs, file drops, window dragging).
import { useEffect, useState } from "react";
import { type AppInfo, type BackendApi, subscribe } from "./bridge/api";
import { errorText, type Shell } from "./bridge/shell";

interface Props {
  shell: Shell;
  api: BackendApi;
}

export function ShellCheck({ shell, api }: Props) {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [version, setVersion] = useState("");
  const [events, setEvents] = useState<string[]>([]);
  const [chosen, setChosen] = useState<string>("");
  const [dropped, setDropped] = useState<string[]>([]);

  useEffect(() => {
    api.appInfo().then(setInfo, (error: unknown) => setFailure(errorText(error)));
    shell.version().then(setVersion, () => setVersion(""));
    const note = (name: string) => setEvents((list) => [...list, name]);
    const stops = [
      subscribe(shell, "open-settings", () => note("open-settings")),
      subscribe(shell, "open-about", () => note("open-about")),
    ];
    let stopDrop: (() => void) | null = null;
    let gone = false;
    void shell
      .onDrop((drop) => setDropped(drop.paths))
      .then((stop) => {
        if (gone) stop();
        else stopDrop = stop;
      });
    return () => {
      gone = true;
      for (const stop of stops) stop();
      stopDrop?.();
    };
  }, [shell, api]);

  const chooseAudio = async () => {
    try {
      const path = await shell.open({
        title: "Choose an audio file",
        filters: [{ name: "Audio", extensions: ["wav", "aiff", "flac", "mp3"] }],
      });
      setChosen(path === null ? "(nothing chosen)" : String(path));
    } catch (error) {
      setChosen(errorText(error));
    }
  };

  return (
    <div className="app">
      <header
        className="topbar"
        onMouseDown={(e) => e.target === e.currentTarget && void shell.startDragging()}
      >
        <img className="logo" src="/logo.svg" alt="" />
        <strong>Orvane Studio</strong>
        <span className="num" data-testid="version" style={{ color: "var(--text-3)" }}>
          {version}
        </span>
      </header>
      <main className="stage" style={{ flexDirection: "column", gap: 18, alignItems: "stretch" }}>
        <section
          className="card"
          style={{
            padding: 20,
            maxWidth: 640,
            alignSelf: "center",
            width: "100%",
          }}
        >
          <div className="panel-title">Audio output</div>
          {failure !== null && (
            <p data-testid="failure" className="save-state error">
              {failure}
            </p>
          )}
          {info && (
            <dl data-testid="app-info">
              <dt>Device</dt>
              <dd data-testid="device">{info.device || "none"}</dd>
              <dt>Sample rate</dt>
              <dd className="num" data-testid="rate">
                {info.sampleRate}
              </dd>
              <dt>Projects</dt>
              <dd data-testid="projects">{info.projectsDir}</dd>
              {info.audioError !== null && (
                <>
                  <dt>Audio</dt>
                  <dd style={{ color: "var(--danger)" }}>{info.audioError}</dd>
                </>
              )}
            </dl>
          )}
          <div style={{ display: "flex", gap: 10 }}>
            <button className="primary" data-testid="open" onClick={() => void chooseAudio()}>
              Open audio file…
            </button>
          </div>
          <p data-testid="chosen">{chosen}</p>
          <p data-testid="dropped">{dropped.join("\n")}</p>
          <p data-testid="events">{events.join(" ")}</p>
        </section>
      </main>
      <footer className="transport">
        <span className="save-state">Saved</span>
        <div className="meter">
          <span />
        </div>
      </footer>
    </div>
  );
}
