// The sidechain: a block's "sc" input and what runs into it, and whether the
// studio plays a kick into the sidechain block while previewing.
import { memo, useEffect, useState } from "react";
import { readText, writeText } from "../../bridge/storage";
import { translate } from "../../i18n/language";
import { SIDECHAIN_PORT } from "../../model/catalogue";
import { formatConnection, parseConnection } from "../../model/connection";
import { connectionsOf, nodesOf, type Project } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import { blockLabel } from "../catalogue";
import { addSideBlock } from "../graph";

export const SC_KICK_KEY = "orvane.scKick";

/** The hint for what runs into a block's port, or null when nothing does. */
function listensTo(project: Project | null, id: string, port: string): string | null {
  if (project === null) return null;
  const into = connectionsOf(project)
    .map(parseConnection)
    .find((c) => c.to === id && c.port === port);
  if (!into) return null;
  const source = nodesOf(project).find((n) => n?.id === into.from);
  return source?.type === "sidechain"
    ? translate(
        "Listens to the sidechain: in your DAW, send another track to this plugin's sidechain.",
      )
    : translate("Listens to “{name}”.", {
        name:
          typeof source?.label === "string" && source.label !== ""
            ? source.label
            : blockLabel(String(source?.type ?? into.from)),
      });
}

// Drawn again only when what runs into the port changes.
export const SidechainField = memo(function SidechainField({
  id,
  port = SIDECHAIN_PORT,
}: {
  id: string;
  port?: string;
}) {
  const { store } = useServices();
  const hint = useStudio((s) => listensTo(s.project, id, port));
  if (hint !== null) return <p className="hint sidechain-hint">{hint}</p>;
  const listen = () =>
    store.getState().edit((draft) => {
      const existing = nodesOf(draft).find((n) => n?.type === "sidechain");
      const sc = existing ? existing.id : addSideBlock(draft, "sidechain", id);
      if (!Array.isArray(draft.graph.connections)) draft.graph.connections = [];
      draft.graph.connections.push(formatConnection({ from: sc, to: id, port }));
    });
  return (
    <div className="field sidechain-field">
      <button className="wide" onClick={listen}>
        {translate("Listen to another track (sidechain)")}
      </button>
      <p className="hint">
        {translate("E.g. a kick ducking the bass. Studio plays a kick into it so you can hear it.")}
      </p>
    </div>
  );
});

export function SidechainKick() {
  const { api } = useServices();
  const [kick, setKick] = useState(() => readText(SC_KICK_KEY) !== "0");
  useEffect(() => {
    api.transport({ sidechain: kick }).catch(() => undefined);
  }, [api, kick]);
  const choose = (on: boolean) => {
    writeText(SC_KICK_KEY, on ? "1" : "0");
    setKick(on);
  };
  return (
    <div className="field">
      <label>{translate("In Studio")}</label>
      <div className="options" role="radiogroup">
        <button
          role="radio"
          aria-checked={kick}
          className={kick ? "option on" : "option"}
          onClick={() => choose(true)}
        >
          {translate("Plays a kick")}
        </button>
        <button
          role="radio"
          aria-checked={!kick}
          className={kick ? "option" : "option on"}
          onClick={() => choose(false)}
        >
          {translate("Silent")}
        </button>
      </div>
    </div>
  );
}
