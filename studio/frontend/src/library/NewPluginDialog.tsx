// The new plug-in dialog: effect or instrument, then a template, a name and a
// brand. The back end makes the project, which then opens; a failure stays in
// the dialog as one line, with everything typed kept.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../bridge/shell";
import { writeText } from "../bridge/storage";
import { useServices } from "../frame/context";
import { Modal } from "../frame/Modal";
import { translate } from "../i18n/language";
import { NAME_MAX } from "../model/ids";
import { PREF, preferences } from "../store/preferences";
import {
  entriesOf,
  firstOfKind,
  sortTemplates,
  templateEntry,
  type PluginKind,
  type TemplateEntry,
} from "./entries";

export const FALLBACK_NAME = "My Plugin";
export const FALLBACK_VENDOR = "Me";

export function NewPluginDialog({
  startKind,
  onClose,
  onCreated,
}: {
  startKind: PluginKind | null;
  onClose: () => void;
  /** Takes the new project's folder and opens it. */
  onCreated: (dir: string) => void;
}) {
  const { api } = useServices();
  const [templates, setTemplates] = useState<TemplateEntry[] | null>(null);
  const [kind, setKind] = useState<PluginKind | null>(null);
  const [chosen, setChosen] = useState("");
  const [name, setName] = useState("");
  const [brand, setBrand] = useState(preferences.vendor);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const started = useRef(false);

  useEffect(() => {
    let gone = false;
    api.listTemplates().then(
      (answer) => {
        if (!gone) setTemplates(sortTemplates(entriesOf(answer, templateEntry)));
      },
      () => {
        if (!gone) setTemplates([]);
      },
    );
    return () => {
      gone = true;
    };
  }, [api]);

  // A kind chosen before the templates arrived (or given at the start) gets
  // its first template as soon as they are there.
  useEffect(() => {
    if (templates === null) return;
    if (startKind && kind === null && !started.current) {
      started.current = true;
      setKind(startKind);
      setChosen(firstOfKind(templates, startKind));
    } else if (kind !== null && chosen === "") {
      setChosen(firstOfKind(templates, kind));
    }
  }, [templates, startKind, kind, chosen]);

  const choose = (next: PluginKind) => {
    setKind(next);
    setChosen(firstOfKind(templates ?? [], next));
  };
  const template = (templates ?? []).find((t) => t.id === chosen) ?? null;
  const shownName = template ? translate(template.name) : "";
  const canCreate = !busy && template !== null;

  const create = async () => {
    if (!canCreate) return;
    setBusy(true);
    setFailure(null);
    writeText(PREF.vendor, brand);
    const projectName = name.trim() || shownName || FALLBACK_NAME;
    const vendor = brand.trim() || FALLBACK_VENDOR;
    try {
      onCreated(await api.createProject(template.id, projectName, vendor));
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const ofKind = (templates ?? []).filter((t) => t.instrument === (kind === "instrument"));
  return (
    <Modal className="modal new-plugin" onClose={onClose}>
      {kind === null ? (
        <>
          <h2>{translate("New plugin")}</h2>
          <p className="hint">{translate("What will your plugin be?")}</p>
          <div className="kind-choice">
            <button className="kind" autoFocus onClick={() => choose("instrument")}>
              <strong>{translate("Instrument")}</strong>
              <span>
                {translate(
                  "Plays notes from your DAW or a MIDI keyboard: synths, samplers, your own sounds.",
                )}
              </span>
            </button>
            <button className="kind" onClick={() => choose("effect")}>
              <strong>{translate("Effect")}</strong>
              <span>
                {translate("Changes the sound of a track: drive, EQ, compression, delay, reverb…")}
              </span>
            </button>
          </div>
          <div className="actions">
            <button className="ghost" onClick={onClose}>
              {translate("Cancel")}
            </button>
          </div>
        </>
      ) : (
        <>
          <h2>{translate(kind === "instrument" ? "New instrument" : "New effect")}</h2>
          <p className="hint">
            {translate("Pick a starting point, you can change everything later.")}
          </p>
          <div className="template-grid" role="listbox">
            {ofKind.map((t) => (
              <button
                key={t.id}
                role="option"
                aria-selected={t.id === chosen}
                className={t.id === chosen ? "template chosen" : "template"}
                onClick={() => setChosen(t.id)}
              >
                <strong>{translate(t.name)}</strong>
                <span>{translate(t.description)}</span>
              </button>
            ))}
          </div>
          <TextField
            label={translate("Plugin name")}
            className="plugin-name"
            autoFocus
            value={name}
            placeholder={shownName}
            onChange={setName}
            onEnter={() => void create()}
          />
          <TextField
            label={translate("Your name or brand (shown in the DAW)")}
            className="plugin-brand"
            value={brand}
            onChange={setBrand}
          />
          {failure !== null && (
            <p className="form-error" role="alert">
              {failure}
            </p>
          )}
          <div className="actions">
            <button className="ghost" onClick={() => setKind(null)}>
              {"‹ "}
              {translate("Back")}
            </button>
            <span style={{ flex: 1 }} />
            <button className="ghost" onClick={onClose}>
              {translate("Cancel")}
            </button>
            <button className="primary create" disabled={!canCreate} onClick={() => void create()}>
              {translate("Create")}
            </button>
          </div>
        </>
      )}
    </Modal>
  );
}

function TextField({
  label,
  className,
  value,
  onChange,
  onEnter,
  placeholder,
  autoFocus = false,
}: {
  label: string;
  className: string;
  value: string;
  onChange: (text: string) => void;
  onEnter?: () => void;
  placeholder?: string;
  autoFocus?: boolean;
}) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        className={className}
        type="text"
        maxLength={NAME_MAX}
        autoFocus={autoFocus}
        value={value}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") onEnter?.();
        }}
      />
    </label>
  );
}
