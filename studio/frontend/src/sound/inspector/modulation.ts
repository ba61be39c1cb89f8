// What modulators move: the modulations on one setting, the list of targets a
// modulator can be pointed at, and how a target reads.
import { catalogueEntry, controlForSetting, splitTarget } from "../../model/catalogue";
import {
  controlsOf,
  nodesOf,
  type Json,
  type ModuleDescriptor,
  type Project,
} from "../../model/types";
import { nodeTitle, settingLabel } from "../catalogue";

export const MOD_COLOR = "#f0abfc";

export interface Modulation {
  source: string;
  target: string;
  amount: number;
  /** Its place in the project's `modulations`. */
  index: number;
}

export function modulationsOf(project: Project): Modulation[] {
  const list: Json[] = Array.isArray(project.modulations) ? project.modulations : [];
  return list.map((m, index) => ({
    source: String(m?.source ?? ""),
    target: String(m?.target ?? ""),
    amount: typeof m?.amount === "number" ? m.amount : 0,
    index,
  }));
}

/** The modulations that move a block's setting, directly or through the control bound to it. */
export function settingModulations(project: Project, block: string, setting: string): Modulation[] {
  const direct = `${block}.${setting}`;
  const control = controlForSetting(project, block, setting)?.id;
  return modulationsOf(project).filter((m) => m.target === direct || m.target === control);
}

export interface TargetOption {
  group: string;
  value: string;
  label: string;
}

const hasNoSettings = (type: string) =>
  type === "input" || type === "output" || type === "sidechain";

/** Every control, then every setting a modulator may move (none fixed at load). */
export function modulationTargets(
  project: Project,
  modules: readonly ModuleDescriptor[],
  modulator: string,
): TargetOption[] {
  const options: TargetOption[] = controlsOf(project).map((control) => ({
    group: "Controls",
    value: control.id,
    label: control.name ?? control.id,
  }));
  for (const node of nodesOf(project)) {
    const type = String(node?.type ?? "");
    const descriptor = catalogueEntry(modules, type);
    if (hasNoSettings(type) || !descriptor) continue;
    for (const setting of descriptor.params) {
      if (setting.structural) continue;
      if (node.id === modulator && setting.name === "kind") continue;
      options.push({
        group: nodeTitle(node),
        value: `${node.id}.${setting.name}`,
        label: settingLabel(type, setting.name),
      });
    }
  }
  return options;
}

/** A target as text: a control's name, or the block's title and the setting's label. */
export function targetText(project: Project, target: string): string {
  const split = splitTarget(target);
  if ("control" in split) {
    const control = controlsOf(project).find((c) => c.id === split.control);
    return control ? (control.name ?? control.id) : target;
  }
  const node = nodesOf(project).find((n) => n?.id === split.node);
  if (!node) return target;
  return `${nodeTitle(node)} › ${settingLabel(String(node.type), split.param)}`;
}
