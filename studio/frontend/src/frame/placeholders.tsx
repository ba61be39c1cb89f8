// Plain stand-ins for the screens that are built on their own: the sign-in
// screen and the settings and about overlays.
import { translate } from "../i18n/language";
import { useServices } from "./context";
import { SettingsButton } from "./SettingsButton";

export function SignInScreen() {
  return (
    <div className="sign-in" style={{ display: "grid", gridTemplateRows: "52px minmax(0, 1fr)" }}>
      <header className="topbar" data-drag-region>
        <span style={{ flex: 1 }} />
        <SettingsButton />
      </header>
      <h1 className="sign-in-title">{translate("Sign in")}</h1>
    </div>
  );
}

export function SettingsSheet() {
  const { store } = useServices();
  return (
    <div className="sheet settings-sheet" role="dialog" aria-label={translate("Settings")}>
      <h2>{translate("Settings")}</h2>
      <button onClick={() => store.getState().showSettings(false)}>×</button>
    </div>
  );
}

export function AboutBox() {
  const { store } = useServices();
  return (
    <div
      className="sheet about-box"
      role="dialog"
      onClick={() => store.getState().showAbout(false)}
    >
      <img src="/logo.svg" alt="" width={48} height={48} />
    </div>
  );
}
