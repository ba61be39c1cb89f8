// The engine refused the project at its last reload: what it said, and that
// the plug-in still plays the version before.
import { translate } from "../../i18n/language";

export function EngineErrorBanner({ error }: { error: string | null }) {
  if (error === null) return null;
  return (
    <div className="banner engine-error" role="alert">
      <div>
        <strong>{translate("Something doesn't work yet")}:</strong> {error}
      </div>
      <div>{translate("The plugin keeps playing the last working version.")}</div>
    </div>
  );
}
