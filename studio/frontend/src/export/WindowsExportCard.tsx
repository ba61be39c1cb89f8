// The Windows package card: VST3 and CLAP for Windows PCs in one zip, made
// here from the studio's prebuilt Windows shells.
import { useServices } from "../frame/context";
import { translate } from "../i18n/language";
import { RevealButton, SaveOutcome, usePackageSave, type PackageCardProps } from "./packageSave";
import { windowsErrorText } from "./texts";

export function WindowsExportCard({ dir, name, disabled }: PackageCardProps) {
  const { api } = useServices();
  const { busy, result, error, save } = usePackageSave(
    name,
    "Windows",
    (dest) => api.exportWindows(dir, dest),
    windowsErrorText,
  );
  return (
    <section className="ctl-card windows-export">
      <h3>{translate("Windows")}</h3>
      <p className="sub">
        {translate(
          "The same plugin for Windows PCs (64-bit): VST3 and CLAP in one zip, with how to install them.",
        )}
      </p>
      <div className="row">
        <button
          className={busy ? "save busy" : "save"}
          disabled={busy || disabled}
          onClick={() => void save()}
        >
          {busy ? translate("Making it…") : translate("Save for Windows…")}
        </button>
        {result !== null && <RevealButton path={result} />}
      </div>
      <SaveOutcome result={result} error={error} />
      <p className="hint">
        {translate("Not signed yet: Windows may warn before installing it the first time.")}
      </p>
    </section>
  );
}
