// The library: the user's plug-ins with the one edited last in a large
// picture, cards for all of them, the news beside them and the start of a new
// plug-in. Failures to open, make or delete a project show as one line.
import { useCallback, useEffect, useState, type MouseEvent } from "react";
import { errorText } from "../bridge/shell";
import { useServices } from "../frame/context";
import { SettingsButton } from "../frame/SettingsButton";
import { relativeTime, translate } from "../i18n/language";
import { NewsPanel } from "../news/NewsPanel";
import {
  countLine,
  entriesOf,
  heroOf,
  projectEntry,
  type PluginKind,
  type ProjectEntry,
} from "./entries";
import { NewPluginDialog } from "./NewPluginDialog";
import { ProjectThumbnail } from "./ProjectThumbnail";
import "./library.css";

type Dialog = { startKind: PluginKind | null } | null;

export function LibraryScreen() {
  const { api, shell, store } = useServices();
  const [projects, setProjects] = useState<ProjectEntry[] | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const reload = useCallback(() => {
    let gone = false;
    api.listProjects().then(
      (answer) => {
        if (!gone) setProjects(entriesOf(answer, projectEntry));
      },
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [api]);
  useEffect(reload, [reload]);

  const open = (dir: string) => {
    setFailure(null);
    store
      .getState()
      .open(dir)
      .catch((error: unknown) => setFailure(errorText(error)));
  };

  const remove = async (project: ProjectEntry) => {
    setFailure(null);
    const yes = await shell
      .ask(translate("Move “{name}” to the Trash?", { name: project.name }), { kind: "warning" })
      .catch(() => false);
    if (!yes) return;
    try {
      await api.deleteProject(project.dir);
    } catch (error) {
      setFailure(errorText(error));
      return;
    }
    reload();
  };

  const drag = (event: MouseEvent) => {
    if (event.button === 0 && event.target === event.currentTarget) void shell.startDragging();
  };

  const hero = projects ? heroOf(projects) : null;
  return (
    <div className="library">
      <header className="topbar" data-drag-region onMouseDown={drag}>
        <img className="logo" src="/logo.svg" alt="" width={22} height={22} draggable={false} />
        <span className="app-name">Orvane Studio</span>
        <span style={{ flex: 1 }} />
        <SettingsButton />
      </header>
      <div className="library-main">
        <NewsPanel />
        <div className="library-body">
          <div className="library-head">
            <div>
              <h1 className="library-title">{translate("My plugins")}</h1>
              <p className="library-count">{countLine(projects ? projects.length : null)}</p>
            </div>
            <button
              className="primary new-plugin-button"
              onClick={() => setDialog({ startKind: null })}
            >
              {translate("New plugin")}
            </button>
          </div>
          {failure !== null && (
            <p className="library-error" role="alert">
              {failure}
            </p>
          )}
          {projects !== null && projects.length === 0 && (
            <StartPanel onPick={(kind) => setDialog({ startKind: kind })} />
          )}
          {hero && (
            <div className="hero" onClick={() => open(hero.dir)}>
              <ProjectThumbnail entry={hero} width={1100} className="hero-stage" />
              <div className="hero-text">
                <span className="hero-label">{translate("Last edited")}</span>
                <h2>{hero.name}</h2>
                {hero.description !== "" && <p className="muted">{hero.description}</p>}
                <span className="when">
                  {translate("Edited {when}", { when: relativeTime(hero.modified) })}
                </span>
                <button className="primary">{translate("Open")}</button>
              </div>
            </div>
          )}
          {projects !== null && projects.length > 1 && (
            <>
              <h2 className="all-title">{translate("All plugins")}</h2>
              <div className="cards">
                {projects.map((project) => (
                  <div
                    key={project.dir}
                    className="card"
                    role="button"
                    tabIndex={0}
                    aria-label={project.name}
                    onClick={() => open(project.dir)}
                    onKeyDown={(event) => {
                      if (event.target !== event.currentTarget) return;
                      if (event.key !== "Enter" && event.key !== " ") return;
                      event.preventDefault();
                      open(project.dir);
                    }}
                  >
                    <ProjectThumbnail entry={project} />
                    <div className="card-text">
                      <strong>{project.name}</strong>
                      {project.description !== "" && <p className="muted">{project.description}</p>}
                      <span className="when">
                        {translate("Edited {when}", { when: relativeTime(project.modified) })}
                      </span>
                    </div>
                    <button
                      className="ghost icon delete"
                      title={translate("Delete")}
                      aria-label={translate("Delete")}
                      onClick={(event) => {
                        event.stopPropagation();
                        void remove(project);
                      }}
                    >
                      ✕
                    </button>
                  </div>
                ))}
              </div>
            </>
          )}
        </div>
      </div>
      {dialog && (
        <NewPluginDialog
          startKind={dialog.startKind}
          onClose={() => setDialog(null)}
          onCreated={(dir) => {
            setDialog(null);
            reload();
            open(dir);
          }}
        />
      )}
    </div>
  );
}

function StartPanel({ onPick }: { onPick: (kind: PluginKind) => void }) {
  return (
    <section className="start-panel">
      <h2>{translate("Make your first plugin")}</h2>
      <p className="muted">
        {translate(
          "Pick what it will be. Studio starts you from a template you can change completely.",
        )}
      </p>
      <div className="start-choices">
        <button className="start-choice" onClick={() => onPick("effect")}>
          <strong>{translate("An effect")}</strong>
          <span>{translate("It changes the sound of a track: drive, delay, reverb, an amp…")}</span>
        </button>
        <button className="start-choice" onClick={() => onPick("instrument")}>
          <strong>{translate("An instrument")}</strong>
          <span>{translate("It plays notes: a synth, a sampler, a wavetable or FM sound…")}</span>
        </button>
      </div>
    </section>
  );
}
