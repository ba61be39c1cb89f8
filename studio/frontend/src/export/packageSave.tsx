// What the two package cards share: the save dialog with its proposed name,
// the export call with its busy state, and the saved path with the button
// that shows it in the desktop's file manager, or the failure's sentence.
import { useState } from "react";
import { errorText } from "../bridge/shell";
import { showFolderLabel } from "../config/sites";
import { useServices } from "../frame/context";
import { translate } from "../i18n/language";
import { homeShort, parentFolder, zipName } from "./texts";

export interface PackageCardProps {
  dir: string;
  name: string;
  disabled: boolean;
}

export interface PackageSave {
  busy: boolean;
  result: string | null;
  error: string | null;
  save(): Promise<void>;
}

/**
 * Asks where to save "<name> (<label>).zip", then runs `run` with the chosen
 * path; a cancelled dialog changes nothing, a new export clears the last
 * result and failure when it starts.
 */
export function usePackageSave(
  name: string,
  label: "Windows" | "Mac",
  run: (dest: string) => Promise<string>,
  words: (code: string) => string,
  starting: () => void = () => undefined,
): PackageSave {
  const { shell } = useServices();
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    const dest = await shell.save({
      defaultPath: zipName(name, label),
      filters: [{ name: "Zip", extensions: ["zip"] }],
    });
    if (dest === null) return;
    setBusy(true);
    starting();
    setError(null);
    setResult(null);
    try {
      setResult(await run(dest));
    } catch (failure) {
      setError(words(errorText(failure)));
    } finally {
      setBusy(false);
    }
  };
  return { busy, result, error, save };
}

/** "Show in Finder" (or the desktop's own words) for the folder of a saved file. */
export function RevealButton({ path }: { path: string }) {
  const { api, platform } = useServices();
  return (
    <button
      className="ghost reveal"
      onClick={() => void api.showFolder(parentFolder(path)).catch(() => undefined)}
    >
      {translate(showFolderLabel(platform))}
    </button>
  );
}

/** The saved path, or the failure, under a package card's buttons. */
export function SaveOutcome({ result, error }: Pick<PackageSave, "result" | "error">) {
  return (
    <>
      {result !== null && <p className="hint ok">{`✓ ${homeShort(result)}`}</p>}
      {error !== null && <p className="hint failed">{error}</p>}
    </>
  );
}
