// The Export tab: how the plug-in presents itself in a DAW, its install on
// this computer with or without live updates, where it is installed and
// whether that copy is out of date, its removal, and the packages for other
// computers.
import { useEffect, useState } from "react";
import { errorText } from "../bridge/shell";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import type { Json } from "../model/types";
import {
  asInstallStatus,
  formatName,
  installedDiffers,
  offeredFormats,
  storedFormats,
  toggleFormat,
  type FormatId,
  type InstallStatus,
} from "./formats";
import { MacExportCard } from "./MacExportCard";
import { homeShort, installErrorText } from "./texts";
import { WindowsExportCard } from "./WindowsExportCard";
import "./export.css";

type FieldKey = "name" | "vendor" | "version" | "description";

const text = (value: Json | undefined) => (typeof value === "string" ? value : "");

export function ExportTab() {
  const { api, shell, store, platform } = useServices();
  const dir = useStudio((s) => s.dir);
  const product = useStudio((s) => s.project?.product);
  const engineError = useStudio((s) => s.engineError !== null);
  const [status, setStatus] = useState<InstallStatus | null>(null);
  const [chosen, setChosen] = useState<FormatId[]>(() => storedFormats(platform));
  const [live, setLive] = useState(true);
  const [installing, setInstalling] = useState(false);
  const [linking, setLinking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [justInstalled, setJustInstalled] = useState(false);

  useEffect(() => {
    if (dir === null) return;
    let gone = false;
    api.installStatus(dir).then(
      (answer) => {
        if (gone) return;
        const next = asInstallStatus(answer);
        setStatus(next);
        if (next && next.installed.length > 0) setLive(next.liveLink);
      },
      (failure: unknown) => {
        if (gone) return;
        setStatus(null);
        setError(errorText(failure));
      },
    );
    return () => {
      gone = true;
    };
  }, [api, dir]);

  if (dir === null || !product || typeof product !== "object" || Array.isArray(product))
    return null;

  const fields = product as Record<string, Json>;
  const name = text(fields.name);
  const vendor = text(fields.vendor);
  const version = typeof fields.version === "string" ? fields.version : "1.0.0";
  // The status of an installed plug-in; null when nothing is installed.
  const current = status !== null && status.installed.length > 0 ? status : null;
  const installed = current !== null;
  const onWindows = platform === "windows";

  const setField = (key: FieldKey, value: string) =>
    store.getState().edit(
      (project) => {
        if (typeof project.product !== "object" || project.product === null) project.product = {};
        (project.product as Record<string, Json>)[key] = value;
      },
      { coalesce: `product.${key === "description" ? "desc" : key}`, live: true },
    );

  const switchLive = async (on: boolean) => {
    const before = live;
    setLive(on);
    if (!installed) return;
    setLinking(true);
    setError(null);
    try {
      const next = asInstallStatus(await api.setLiveLink(dir, on));
      if (next) setStatus(next);
    } catch (failure) {
      // The link stays as it was: so does the box, and the line says why.
      setLive(before);
      setError(installErrorText(errorText(failure)));
    } finally {
      setLinking(false);
    }
  };

  const install = async () => {
    setInstalling(true);
    setError(null);
    try {
      const next = asInstallStatus(await api.installPlugin(dir, chosen, live));
      if (next) setStatus(next);
      setJustInstalled(true);
    } catch (failure) {
      setError(installErrorText(errorText(failure)));
    } finally {
      setInstalling(false);
    }
  };

  const remove = async () => {
    const yes = await shell.ask(translate("Remove “{name}” from your DAW?", { name }), {
      kind: "warning",
    });
    if (!yes) return;
    setError(null);
    try {
      const next = asInstallStatus(await api.uninstallPlugin(dir));
      if (next) setStatus(next);
      setJustInstalled(false);
    } catch (failure) {
      setError(installErrorText(errorText(failure)));
    }
  };

  const packages = [
    <MacExportCard key="mac" dir={dir} name={name} disabled={engineError} />,
    <WindowsExportCard key="windows" dir={dir} name={name} disabled={engineError} />,
  ];
  if (onWindows) packages.reverse();

  return (
    <div className="export-tab">
      <div className="export-column">
        <section className="ctl-card product-card">
          <h3>{translate("Your plugin")}</h3>
          <p className="sub">{translate("This is how it appears in your DAW's plugin list.")}</p>
          <div className="field-row">
            <Field label="Plugin name" value={name} onChange={(v) => setField("name", v)} />
            <Field label="Brand" value={vendor} onChange={(v) => setField("vendor", v)} />
            <Field
              label="Version"
              value={version}
              narrow
              onChange={(v) => setField("version", v)}
            />
          </div>
          <Field
            label="Description"
            value={text(fields.description)}
            onChange={(v) => setField("description", v)}
          />
        </section>

        <section className="ctl-card install-card">
          <h3>{translate("Install in my DAW")}</h3>
          <p className="sub">
            {platform === "mac"
              ? translate("Puts your plugin on this Mac, ready to load on any track.")
              : onWindows
                ? translate("Puts your plugin on this PC, ready to load on any track.")
                : translate("Puts your plugin on this computer, ready to load on any track.")}
          </p>
          <div className="export-choices">
            {offeredFormats(platform).map((format) => (
              <label key={format.id} className="export-choice" data-format={format.id}>
                <input
                  type="checkbox"
                  checked={chosen.includes(format.id)}
                  onChange={() => setChosen(toggleFormat(chosen, format.id))}
                />
                <span>
                  <b>{translate(format.name)}</b>
                  <span className="choice-hint">{format.hint}</span>
                </span>
              </label>
            ))}
            <label className="export-choice live">
              <input
                type="checkbox"
                checked={live}
                disabled={linking}
                onChange={(event) => void switchLive(event.target.checked)}
              />
              <span>
                <b>{translate("Live updates")}</b>
                <span className="choice-hint">
                  {translate(
                    "while the plugin is open in your DAW, every change you make here is heard immediately",
                  )}
                </span>
              </span>
            </label>
          </div>
          <div className="row">
            <button
              className="primary install"
              disabled={installing || chosen.length === 0 || engineError}
              onClick={() => void install()}
            >
              {installing
                ? translate("Installing…")
                : installed
                  ? translate("Install again")
                  : translate("Install in my DAW")}
            </button>
            {installed && (
              <button className="danger remove" onClick={() => void remove()}>
                {translate("Remove from my DAW")}
              </button>
            )}
          </div>
          {engineError && (
            <p className="hint note engine">
              {translate("Fix the problem in the Sound or Controls tab first.")}{" "}
              <button className="link" onClick={() => store.getState().setTab("sound")}>
                {translate("Sound")}
              </button>
            </p>
          )}
          {current && installedDiffers(current, { name, vendor, version }) && (
            <p className="hint note renamed">
              {translate(
                "You changed the name, brand or version: install again to update it in your DAW.",
              )}
            </p>
          )}
          {current?.engineOutdated && (
            <p className="hint note outdated">
              <span className="lamp">{"● "}</span>
              {translate(
                "The installed plugin runs an older version of the Orvane engine than this Studio (fixes and new features are missing). Install again, then quit and reopen your DAW: DAWs keep a plugin's code loaded until they quit.",
              )}
            </p>
          )}
          {error !== null && <p className="hint failed">{error}</p>}
        </section>

        {current && (
          <section className="ctl-card installed-card">
            <h3>{justInstalled ? `✓ ${translate("Installed")}` : translate("Installed")}</h3>
            <p className="sub">
              {translate(
                "Open your DAW, or rescan plugins if it is already open. Look for “{name}” by {vendor} among the audio effects.",
                { name, vendor },
              )}
            </p>
            <ul className="bundles">
              {current.installed.map(([format, path]) => (
                <li
                  key={`${format} ${path}`}
                >{`${translate(formatName(format))}: ${homeShort(path)}`}</li>
              ))}
            </ul>
            {current.liveLink && (
              <p className="hint ok">
                {"● "}
                {translate("Live updates are on: the plugin in your DAW follows this project.")}
              </p>
            )}
            {justInstalled && (
              <p className="hint">
                {translate(
                  "If the DAW already had this plugin open, quit and reopen it to use the new version.",
                )}
              </p>
            )}
          </section>
        )}
      </div>
      <div className="export-column">
        {packages}

        <section className="ctl-card dimmed share-card">
          <h3>{translate("Share or sell")}</h3>
          <p className="sub">{translate("Coming soon: the Orvane store, to sell your plugins.")}</p>
        </section>
      </div>
    </div>
  );
}

function Field({
  label,
  value,
  narrow = false,
  onChange,
}: {
  label: string;
  value: string;
  narrow?: boolean;
  onChange: (value: string) => void;
}) {
  return (
    <label className={narrow ? "field narrow" : "field"}>
      <span>{translate(label)}</span>
      <input
        type="text"
        value={value}
        spellCheck={false}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
