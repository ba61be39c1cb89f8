// The editor: the top bar with the back button, the editable title, the five
// tabs, undo and redo; under it the screen of the current tab.
import { useEffect, useState, type MouseEvent } from "react";
import { translate } from "../i18n/language";
import { NAME_MAX } from "../model/ids";
import { ControlsTab } from "../controls/ControlsTab";
import { ExportTab } from "../export/ExportTab";
import { LookTab } from "../look/LookTab";
import { PresetsTab } from "../presets/PresetsTab";
import { SoundTab } from "../sound/canvas/SoundTab";
import type { Tab } from "../store/studio";
import { useServices, useStudio } from "./context";
import { shortcutLabel } from "./platform";
import { SettingsButton } from "./SettingsButton";

export const TABS: readonly { id: Tab; label: string }[] = [
  { id: "sound", label: "Sound" },
  { id: "controls", label: "Controls" },
  { id: "presets", label: "Presets" },
  { id: "look", label: "Look" },
  { id: "export", label: "Export" },
];

/** A text field or text area keeps its own undo. */
function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return !["button", "checkbox", "radio", "range", "color", "file", "submit"].includes(target.type);
}

export function EditorScreen() {
  const { store, api, shell, platform } = useServices();
  const dir = useStudio((s) => s.dir);
  const name = useStudio((s) => String(s.project?.product?.name ?? ""));
  const [draft, setDraft] = useState<string | null>(null);
  const tab = useStudio((s) => s.tab);
  const canUndo = useStudio((s) => s.past.length > 0);
  const canRedo = useStudio((s) => s.future.length > 0);
  const [outdated, setOutdated] = useState(false);

  useEffect(() => {
    if (dir === null) return;
    let gone = false;
    api.installStatus(dir).then(
      (status) => {
        if (!gone) setOutdated((status as { engineOutdated?: unknown })?.engineOutdated === true);
      },
      () => {
        if (!gone) setOutdated(false);
      },
    );
    return () => {
      gone = true;
    };
  }, [api, dir, tab]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== "z") return;
      if (isTextEntry(event.target)) return;
      event.preventDefault();
      if (event.shiftKey) store.getState().redo();
      else store.getState().undo();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [store]);

  const drag = (event: MouseEvent) => {
    if (event.button === 0 && event.target === event.currentTarget) void shell.startDragging();
  };

  return (
    <div
      className="editor"
      style={{ display: "grid", gridTemplateRows: "52px minmax(0, 1fr)", minHeight: 0 }}
    >
      <header className="topbar" data-drag-region onMouseDown={drag}>
        <button className="ghost back" onClick={() => store.getState().close()}>
          {"‹ "}
          {translate("My plugins")}
        </button>
        <input
          className="title-input"
          title={translate("Rename")}
          value={draft ?? name}
          maxLength={NAME_MAX}
          spellCheck={false}
          // An empty field keeps the last name until it is left, then shows it again.
          onBlur={() => setDraft(null)}
          onChange={(event) => {
            const text = event.target.value;
            setDraft(text);
            if (text.trim() === "") return;
            store.getState().edit(
              (project) => {
                if (typeof project.product !== "object" || project.product === null)
                  project.product = {};
                project.product.name = text;
              },
              { coalesce: "name", live: true },
            );
          }}
        />
        <nav className="tabs" role="tablist">
          {TABS.map((entry, index) => (
            <button
              key={entry.id}
              role="tab"
              aria-selected={tab === entry.id}
              className={tab === entry.id ? "tab active" : "tab"}
              onClick={() => store.getState().setTab(entry.id)}
            >
              <span className="mark">{index + 1}</span>
              {translate(entry.label)}
              {entry.id === "export" && outdated && (
                <span
                  className="dot"
                  title={translate("Install again to update the plugin in your DAW")}
                />
              )}
            </button>
          ))}
        </nav>
        <span style={{ flex: 1 }} />
        <button
          className="ghost icon-button undo"
          title={`${translate("Undo")} ${shortcutLabel("⌘Z", platform)}`}
          aria-label={translate("Undo")}
          disabled={!canUndo}
          onClick={() => store.getState().undo()}
        >
          ↶
        </button>
        <button
          className="ghost icon-button redo"
          title={`${translate("Redo")} ${shortcutLabel("⇧⌘Z", platform)}`}
          aria-label={translate("Redo")}
          disabled={!canRedo}
          onClick={() => store.getState().redo()}
        >
          ↷
        </button>
        <SettingsButton />
      </header>
      <main className="content" data-tab={tab}>
        {tab === "sound" ? (
          <SoundTab />
        ) : tab === "controls" ? (
          <ControlsTab />
        ) : tab === "presets" ? (
          <PresetsTab />
        ) : tab === "look" ? (
          <LookTab />
        ) : tab === "export" ? (
          <ExportTab />
        ) : (
          <h2 className="tab-title">
            {translate(TABS.find((t) => t.id === tab)?.label ?? "Sound")}
          </h2>
        )}
      </main>
    </div>
  );
}
