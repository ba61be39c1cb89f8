// The settings sheet's general, audio and files sections.
import { useState } from "react";
import { errorText } from "../bridge/shell";
import { readText, writeText } from "../bridge/storage";
import { showFolderLabel } from "../config/sites";
import { useServices, useStudio } from "../frame/context";
import { languageChoice, languages, systemLanguageCode, translate } from "../i18n/language";
import { PREF, preferences } from "../store/preferences";
import { formatCacheSize } from "./format";
import { SettingsRow } from "./SettingsRow";

export interface Devices {
  default: string | null;
  devices: string[];
}

export function GeneralSection() {
  const { store } = useServices();
  const [brand, setBrand] = useState(() => preferences.vendor());
  const system = languages.find((l) => l.code === systemLanguageCode())?.name ?? "English";
  return (
    <section className="set-sec" id="set-general">
      <h2>{translate("General")}</h2>
      <div className="sg">
        <SettingsRow
          label={translate("Language")}
          note={translate(
            "Studio uses the language of your computer, unless you choose another one here.",
          )}
        >
          <select
            aria-label={translate("Language")}
            value={languageChoice()}
            onChange={(e) => store.getState().setLanguage(e.target.value)}
          >
            <option value="auto">
              {translate("Automatic ({language})", { language: system })}
            </option>
            {languages.map((language) => (
              <option key={language.code} value={language.code}>
                {language.name}
              </option>
            ))}
          </select>
        </SettingsRow>
        <SettingsRow
          label={translate("Your name or brand")}
          note={translate(
            "Filled in for every new plugin. Your DAW shows it next to the plugin's name.",
          )}
        >
          <input
            type="text"
            aria-label={translate("Your name or brand")}
            placeholder="Nightshade Audio"
            value={brand}
            onChange={(e) => {
              setBrand(e.target.value);
              writeText(PREF.vendor, e.target.value);
            }}
          />
        </SettingsRow>
      </div>
    </section>
  );
}

export function AudioSection({ devices, midi }: { devices: Devices; midi: string[] }) {
  const { store } = useServices();
  const info = useStudio((s) => s.info);
  const [chosen, setChosen] = useState(() => readText(PREF.audioDevice) ?? "");
  const [outputError, setOutputError] = useState<string | null>(null);
  const [switching, setSwitching] = useState(false);

  const heading = <h2>{translate("Audio")}</h2>;
  if (info?.audioError) {
    return (
      <section className="set-sec" id="set-audio">
        {heading}
        <div className="sg">
          <SettingsRow
            label={translate("Audio is not available: {error}", { error: info.audioError })}
          />
        </div>
      </section>
    );
  }

  const choose = async (name: string) => {
    if (name === chosen) return;
    const previous = chosen;
    setChosen(name);
    setOutputError(null);
    setSwitching(true);
    try {
      await store.getState().setAudioDevice(name === "" ? null : name);
    } catch (error) {
      setChosen(previous);
      setOutputError(
        translate("Could not switch the output: {error}", { error: errorText(error) }),
      );
    } finally {
      setSwitching(false);
    }
  };

  const entries = [
    {
      value: "",
      label: translate("System default ({name})", { name: devices.default ?? "—" }),
    },
    ...devices.devices.map((name) => ({ value: name, label: name })),
  ];
  if (chosen !== "" && !devices.devices.includes(chosen))
    entries.push({ value: chosen, label: chosen });

  const note = translate(
    "Where Studio plays the sound you are working on. Your DAW keeps its own setting.",
  );
  return (
    <section className="set-sec" id="set-audio">
      {heading}
      <div className="sg">
        <SettingsRow
          label={translate("Output")}
          note={
            info
              ? `${note} ${translate("Sample rate: {rate} Hz", { rate: Math.round(info.sampleRate) })}`
              : note
          }
        />
        <div className="dev-list" role="radiogroup" aria-label={translate("Output")}>
          {entries.map((entry) => (
            <button
              key={entry.value}
              role="radio"
              aria-checked={entry.value === chosen}
              className={entry.value === chosen ? "dev on" : "dev"}
              disabled={switching}
              onClick={() => void choose(entry.value)}
            >
              <span className="dev-dot" />
              {entry.label}
            </button>
          ))}
        </div>
        {outputError && <p className="sg-error">{outputError}</p>}
      </div>
      <div className="sg">
        <SettingsRow
          label={translate("MIDI keyboards")}
          note={translate(
            "Every connected MIDI keyboard plays your instrument in Studio. Plug one in at any time.",
          )}
        >
          <div className="chips">
            {midi.length === 0 ? (
              <span className="chip">{translate("None connected")}</span>
            ) : (
              midi.map((name) => (
                <span key={name} className="chip live">
                  <span className="dot" />
                  {name}
                </span>
              ))
            )}
          </div>
        </SettingsRow>
      </div>
    </section>
  );
}

export function FilesSection({
  cacheSize,
  setCacheSize,
}: {
  cacheSize: number | null;
  setCacheSize: (size: number | null) => void;
}) {
  const { api, platform } = useServices();
  const folder = useStudio((s) => s.info?.projectsDir ?? "");
  // What is left after clearing is asked again: a failed removal keeps its files.
  const clear = async () => {
    await api.clearCache().catch(() => undefined);
    setCacheSize(await api.cacheSize().catch(() => null));
  };
  return (
    <section className="set-sec" id="set-files">
      <h2>{translate("Files")}</h2>
      <div className="sg">
        <SettingsRow
          label={translate("Your plugins are kept in:")}
          note={
            <code className="set-path" title={folder}>
              {folder}
            </code>
          }
        >
          <button onClick={() => void api.showFolder(folder).catch(() => undefined)}>
            {translate(showFolderLabel(platform))}
          </button>
        </SettingsRow>
        <SettingsRow
          label={translate("Downloaded fonts and plugin pictures: {size}", {
            size: cacheSize === null ? "…" : formatCacheSize(cacheSize),
          })}
          note={translate("They are downloaded or drawn again when needed.")}
        >
          <button disabled={cacheSize === null || cacheSize === 0} onClick={() => void clear()}>
            {translate("Clear")}
          </button>
        </SettingsRow>
      </div>
    </section>
  );
}
