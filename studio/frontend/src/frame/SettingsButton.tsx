import { translate } from "../i18n/language";
import { useServices } from "./context";
import { shortcutLabel } from "./platform";

export function SettingsButton() {
  const { store, platform } = useServices();
  return (
    <button
      className="ghost icon-button settings-button"
      title={`${translate("Settings")} (${shortcutLabel("⌘,", platform)})`}
      aria-label={translate("Settings")}
      onClick={() => store.getState().showSettings(true)}
    >
      <svg
        viewBox="0 0 24 24"
        width="18"
        height="18"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.8"
        aria-hidden="true"
      >
        <circle cx="12" cy="12" r="3" />
        <path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1 7 17M17 7l2.1-2.1" />
      </svg>
    </button>
  );
}
