// The card that announces a new version of the studio and installs it: a
// check 4 s after it appears and then every 6 hours, the download's progress
// from the back end's events, the open project saved before the restart.
import { useEffect, useState } from "react";
import { subscribe } from "../bridge/api";
import { PRODUCT_SITE, sitePage } from "../config/sites";
import { useServices } from "../frame/context";
import { translate } from "../i18n/language";
import {
  barWidth,
  cardShown,
  CHECK_EVERY_MS,
  FIRST_CHECK_MS,
  phaseLine,
  progressPhase,
  type Available,
  type Phase,
} from "./progress";
import "./update.css";

export function UpdateCard({ raised }: { raised: boolean }) {
  const { api, shell, store } = useServices();
  const [update, setUpdate] = useState<Available | null>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [phase, setPhase] = useState<Phase>({ kind: "ready" });

  useEffect(() => {
    let live = true;
    const check = () =>
      api.updateCheck().then(
        (answer) => {
          if (live && answer) setUpdate(answer as Available);
        },
        () => undefined,
      );
    let every: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      void check();
      every = setInterval(() => void check(), CHECK_EVERY_MS);
    }, FIRST_CHECK_MS);
    const stop = subscribe<{ done: number; total: number | null }>(
      shell,
      "update-progress",
      ({ payload }) => setPhase(progressPhase(payload.done, payload.total)),
    );
    return () => {
      live = false;
      clearTimeout(first);
      clearInterval(every);
      stop();
    };
  }, [api, shell]);

  if (!update || !cardShown(update, dismissed)) return null;

  const install = async () => {
    setPhase({ kind: "downloading", pct: null });
    try {
      await store.getState().saveNow();
      // Restarting with an edit that could not be written would lose it.
      if (store.getState().saveState === "error") throw new Error("not saved");
      await api.updateInstall();
    } catch {
      setPhase({ kind: "failed" });
    }
  };

  const bar = barWidth(phase);
  const failed = phase.kind === "failed";
  return (
    <div className={raised ? "update-card raised" : "update-card"} role="status" aria-live="polite">
      <div className="update-title">
        <span className="update-dot" />
        {translate("Orvane Studio {version} is ready", { version: update.version })}
      </div>
      <p className={failed ? "update-line failed" : "update-line"}>
        {phaseLine(phase, update.current, PRODUCT_SITE.host)}
      </p>
      {bar !== null ? (
        <div className="update-progress">
          <span style={{ width: `${bar}%` }} />
        </div>
      ) : (
        <div className="update-buttons">
          {failed ? (
            <button
              className="primary"
              onClick={() =>
                void api.openLink(sitePage(PRODUCT_SITE, "/#download")).catch(() => undefined)
              }
            >
              {translate("Open {site}", { site: PRODUCT_SITE.host })}
            </button>
          ) : (
            <button className="primary" onClick={() => void install()}>
              {translate("Update and restart")}
            </button>
          )}
          <button onClick={() => setDismissed(update.version)}>{translate("Later")}</button>
        </div>
      )}
    </div>
  );
}
