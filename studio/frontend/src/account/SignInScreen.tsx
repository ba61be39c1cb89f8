// The screen of a signed-out studio: the sign-in panel in a dotted canvas,
// with the decorative signal chain around it.
import type { MouseEvent } from "react";
import { useServices } from "../frame/context";
import { SettingsButton } from "../frame/SettingsButton";
import { MAKER_SITE, sitePage } from "../config/sites";
import { translate } from "../i18n/language";
import { GateKnob } from "./GateKnob";
import { GateScene } from "./GateScene";
import { SignInFlow } from "./SignInFlow";
import "./account.css";

export function SignInScreen() {
  const { api, shell } = useServices();
  // The bar and the canvas move the window, where nothing else takes the press.
  const drag = (event: MouseEvent) => {
    if (event.button === 0 && event.target === event.currentTarget) void shell.startDragging();
  };
  const open = (path: string) => () =>
    void api.openLink(sitePage(MAKER_SITE, path)).catch(() => undefined);
  return (
    <div className="sign-in">
      <header className="topbar" data-drag-region onMouseDown={drag}>
        <img src="/logo.svg" alt="" width={22} height={22} draggable={false} />
        <b>Orvane Studio</b>
        <span className="spacer" data-drag-region onMouseDown={drag} />
        <SettingsButton />
      </header>
      <div className="gate-canvas" data-drag-region onMouseDown={drag}>
        <div className="gate-glow" aria-hidden="true" />
        <div className="gate-anchor">
          <GateScene />
          <section className="gate-panel">
            <span className="gate-port in" />
            <span className="gate-port out" />
            <GateKnob />
            <h1>{translate("Sign in to Orvane Studio")}</h1>
            <p className="gate-sub">
              {translate("Your projects and plugins stay on this computer.")}
            </p>
            <SignInFlow />
            <p className="gate-links">
              <button className="link soft" onClick={open("/terms")}>
                {translate("Terms of Use")}
              </button>
              <span aria-hidden="true">·</span>
              <button className="link soft" onClick={open("/privacy")}>
                {translate("Privacy Policy")}
              </button>
            </p>
          </section>
        </div>
      </div>
    </div>
  );
}
