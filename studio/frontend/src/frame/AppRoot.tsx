// The page root: the menu's two events, Ctrl+"," where the shortcut is the
// page's own, the save on leaving, and the frame keyed by the language so that
// a change of language draws every screen again.
import { useEffect } from "react";
import { subscribe } from "../bridge/api";
import { App } from "./App";
import { StudioContext, useStudio, type Studio } from "./context";
import { usesCtrl } from "./platform";

function Frame() {
  const lang = useStudio((s) => s.lang);
  return <App key={lang} />;
}

export function AppRoot({ studio }: { studio: Studio }) {
  const { store, api, shell, platform } = studio;

  useEffect(() => {
    const stops = [
      subscribe(shell, "open-settings", () => store.getState().showSettings(true)),
      subscribe(shell, "open-about", () => store.getState().showAbout(true)),
      // Quitting waits for this answer: the pending save is written first.
      subscribe(shell, "close-requested", () => {
        void store
          .getState()
          .saveNow()
          .finally(() => api.closeReady().catch(() => undefined));
      }),
    ];
    const onHide = () => void store.getState().saveNow();
    window.addEventListener("pagehide", onHide);
    return () => {
      for (const stop of stops) stop();
      window.removeEventListener("pagehide", onHide);
    };
  }, [api, shell, store]);

  useEffect(() => {
    if (!usesCtrl(platform)) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey && !event.metaKey && event.key === ",") {
        event.preventDefault();
        store.getState().showSettings(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [platform, store]);

  return (
    <StudioContext.Provider value={studio}>
      <Frame />
    </StudioContext.Provider>
  );
}
