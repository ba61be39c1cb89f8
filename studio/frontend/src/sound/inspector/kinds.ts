// Switching the kind of a multi-kind block (a compressor to a limiter, a
// modulator to a follower) writes that kind's starting values with it.
import { isModulatorType } from "../../model/catalogue";
import { formatConnection, parseConnection } from "../../model/connection";
import {
  connectionsOf,
  isObject,
  nodesOf,
  type ModuleDescriptor,
  type Project,
} from "../../model/types";
import { CATALOGUE } from "../catalogue";

/** The kind setting of a type, when choosing it brings values of its own. */
export const kindSetting = (type: string): string | undefined =>
  CATALOGUE[type]?.kindDefaults?.param;

export function applyKind(
  project: Project,
  block: string,
  kind: string,
  modules: readonly ModuleDescriptor[],
): void {
  const node = nodesOf(project).find((n) => n?.id === block);
  const type = String(node?.type ?? "");
  const kinds = CATALOGUE[type]?.kindDefaults;
  if (!node || !kinds) return;
  if (!isObject(node.params)) node.params = {};
  Object.assign(node.params, kinds.values[kind] ?? {});
  node.params[kinds.param] = kind;
  if (kind !== "follower" || !isModulatorType(modules, type)) return;
  const connections = connectionsOf(project);
  if (connections.some((c) => parseConnection(c).to === block)) return;
  const input = nodesOf(project).find((n) => n?.type === "input");
  if (!input) return;
  if (!Array.isArray(project.graph.connections)) project.graph.connections = [];
  project.graph.connections.push(formatConnection({ from: input.id, to: block, port: "" }));
}
