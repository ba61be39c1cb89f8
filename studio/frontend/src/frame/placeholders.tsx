// Plain stand-ins for the screens that are built on their own: the library
// (the projects with an Open button), the sign-in screen, the transport bar's
// save state and the settings and about overlays.
import { useEffect, useState } from "react";
import { translate, relativeTime } from "../i18n/language";
import { useServices, useStudio } from "./context";
import { SettingsButton } from "./SettingsButton";

interface ProjectEntry {
  dir: string;
  name: string;
  modified: number;
}

export function LibraryScreen() {
  const { api, store } = useServices();
  const [projects, setProjects] = useState<ProjectEntry[]>([]);
  useEffect(() => {
    let gone = false;
    api.listProjects().then(
      (list) => {
        if (!gone) setProjects(list as ProjectEntry[]);
      },
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [api]);
  return (
    <div className="library" style={{ display: "grid", gridTemplateRows: "52px minmax(0, 1fr)" }}>
      <header className="topbar" data-drag-region>
        <h1 className="library-title">{translate("My plugins")}</h1>
        <span style={{ flex: 1 }} />
        <SettingsButton />
      </header>
      <ul className="project-list">
        {projects.map((project) => (
          <li key={project.dir}>
            <button
              className="project-open"
              onClick={() =>
                void store
                  .getState()
                  .open(project.dir)
                  .catch(() => undefined)
              }
            >
              <strong>{project.name}</strong>{" "}
              <span className="muted">
                {translate("Edited {when}", { when: relativeTime(project.modified) })}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function SignInScreen() {
  return (
    <div className="sign-in" style={{ display: "grid", gridTemplateRows: "52px minmax(0, 1fr)" }}>
      <header className="topbar" data-drag-region>
        <span style={{ flex: 1 }} />
        <SettingsButton />
      </header>
      <h1 className="sign-in-title">{translate("Sign in")}</h1>
    </div>
  );
}

const SAVE_TEXTS = { saved: "Saved", saving: "Saving…", error: "Not saved" } as const;

export function TransportBar() {
  const saveState = useStudio((s) => s.saveState);
  return (
    <footer className="transport">
      <span className={`save-state ${saveState}`}>{translate(SAVE_TEXTS[saveState])}</span>
    </footer>
  );
}

export function SettingsSheet() {
  const { store } = useServices();
  return (
    <div className="sheet settings-sheet" role="dialog" aria-label={translate("Settings")}>
      <h2>{translate("Settings")}</h2>
      <button onClick={() => store.getState().showSettings(false)}>×</button>
    </div>
  );
}

export function AboutBox() {
  const { store } = useServices();
  return (
    <div
      className="sheet about-box"
      role="dialog"
      onClick={() => store.getState().showAbout(false)}
    >
      <img src="/logo.svg" alt="" width={48} height={48} />
    </div>
  );
}
