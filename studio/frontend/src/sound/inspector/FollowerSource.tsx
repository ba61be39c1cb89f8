// What an envelope follower listens to: the block cabled into it.
import { translate } from "../../i18n/language";
import { isModulatorType } from "../../model/catalogue";
import { formatConnection, parseConnection } from "../../model/connection";
import { connectionsOf, nodesOf, type Json } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import { nodeTitle } from "../catalogue";

export function FollowerSource({ node }: { node: Json }) {
  const { store } = useServices();
  const project = useStudio((s) => s.project);
  const modules = useStudio((s) => s.modules);
  if (project === null) return null;
  const id: string = node.id;
  const into = connectionsOf(project)
    .map(parseConnection)
    .find((c) => c.to === id);
  const current = into ? (into.fromPort ? `${into.from}.${into.fromPort}` : into.from) : "";
  const candidates = nodesOf(project).filter(
    (n) => n?.id !== id && n?.type !== "output" && !isModulatorType(modules, n?.type),
  );
  const listed = current === "" || candidates.some((n) => n.id === current);
  const choose = (source: string) =>
    store.getState().edit((draft) => {
      const kept = connectionsOf(draft).filter((c) => parseConnection(c).to !== id);
      if (source !== "") kept.push(formatConnection({ from: source, to: id, port: "" }));
      draft.graph.connections = kept;
    });
  return (
    <div className="field">
      <label>{translate("Listens to")}</label>
      <select value={current} onChange={(e) => choose(e.target.value)}>
        <option value="">{translate("Nothing yet")}</option>
        {!listed && <option value={current}>{current}</option>}
        {candidates.map((n) => (
          <option key={n.id} value={n.id}>
            {nodeTitle(n)}
          </option>
        ))}
      </select>
    </div>
  );
}
