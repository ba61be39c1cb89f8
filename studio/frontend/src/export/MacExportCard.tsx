// The Mac package card: a zip for other people's Macs, made by the maker's
// build service. The button shows the export's progress from the
// "mac-export" events while it runs; afterwards the saved path or the failure.
import { useEffect, useState } from "react";
import { subscribe } from "../bridge/api";
import { useServices } from "../frame/context";
import { translate } from "../i18n/language";
import { RevealButton, SaveOutcome, usePackageSave, type PackageCardProps } from "./packageSave";
import { asProgress, exportErrorText, macExportStageText, type MacExportProgress } from "./texts";

export function MacExportCard({ dir, name, disabled }: PackageCardProps) {
  const { api, shell } = useServices();
  const [progress, setProgress] = useState<MacExportProgress | null>(null);
  const { busy, result, error, save } = usePackageSave(
    name,
    "Mac",
    (dest) => api.exportMac(dir, dest),
    exportErrorText,
    () => setProgress(null),
  );

  // Every event is kept, whether or not an export runs: the last one wins.
  useEffect(
    () =>
      subscribe<unknown>(shell, "mac-export", (event) => {
        const payload = asProgress(event.payload);
        if (payload) setProgress(payload);
      }),
    [shell],
  );

  return (
    <section className="ctl-card mac-export">
      <h3>{translate("Mac")}</h3>
      <p className="sub">
        {translate(
          "The same plugin for other people's Macs (Apple silicon and Intel): Audio Unit, VST3 and CLAP in one zip, with how to install them. Signed by Orvane and checked by Apple, so it opens without warnings.",
        )}
      </p>
      <div className="row">
        <button
          className={busy ? "save busy" : "save"}
          disabled={busy || disabled}
          onClick={() => void save()}
        >
          {busy ? macExportStageText(progress) : translate("Save for Mac…")}
        </button>
        {result !== null && <RevealButton path={result} />}
      </div>
      <SaveOutcome result={result} error={error} />
    </section>
  );
}
