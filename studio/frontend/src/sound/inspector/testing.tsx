// A small catalogue and a studio on a fake back end, for the inspector's tests.
import { act, render } from "@testing-library/react";
import type { ReactNode } from "react";
import { BackendApi } from "../../bridge/api";
import { FakeShell } from "../../bridge/shell";
import { StudioContext } from "../../frame/context";
import type { Platform } from "../../frame/platform";
import type { ModuleDescriptor, Project, SettingDescriptor } from "../../model/types";
import { createStudioStore } from "../../store/studio";
import { BAND_TYPES } from "../eq/response";
import { answerBasics } from "../../store/testing";

const num = (
  name: string,
  min: number,
  max: number,
  def: number,
  unit = "",
): SettingDescriptor => ({
  name,
  min,
  max,
  default: def,
  unit,
  choices: [],
});
const choice = (name: string, choices: string[], def = 0): SettingDescriptor => ({
  name,
  min: 0,
  max: choices.length - 1,
  default: def,
  choices,
});
const NOTES = ["1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1"];

export const MODULES: ModuleDescriptor[] = [
  { type: "gain", inputs: ["in"], params: [num("gain", -60, 24, 0, "dB")] },
  {
    type: "compressor",
    inputs: ["in", "sc"],
    meters: ["gr"],
    params: [
      num("threshold", -60, 0, -18, "dB"),
      num("ratio", 1, 20, 4),
      num("attack", 0.05, 200, 10, "ms"),
      num("release", 5, 2000, 120, "ms"),
      choice("mode", ["compressor", "limiter", "gate", "expander", "transient"]),
      num("ceiling", -24, 0, -0.3, "dB"),
      { ...num("lookahead", 0, 10, 0, "ms"), structural: true },
    ],
  },
  {
    type: "delay",
    inputs: ["in"],
    params: [
      num("time", 1, 2000, 350, "ms"),
      num("feedback", 0, 0.95, 0.35),
      choice("sync", ["off", "on"]),
      choice("division", NOTES, 4),
    ],
  },
  {
    type: "modulator",
    inputs: ["in"],
    modulator: true,
    meters: ["value"],
    params: [
      choice("kind", ["lfo", "follower", "steps"]),
      num("rate", 0.01, 40, 1, "Hz"),
      choice("polarity", ["bipolar", "unipolar"]),
      num("steps", 1, 16, 8),
      ...Array.from({ length: 16 }, (_, i) => num(`step${i + 1}`, 0, 1, 0.5)),
    ],
  },
  {
    type: "filter",
    inputs: ["in"],
    params: [
      choice("type", [...BAND_TYPES], 4),
      num("freq", 10, 22000, 1000, "Hz"),
      num("q", 0.1, 18, 0.707),
      num("gain", -24, 24, 0, "dB"),
      num("bands", 1, 8, 1),
      choice("slope", ["12", "24", "48"]),
      ...Array.from({ length: 7 }, (_, k) => {
        const p = `b${k + 2}.`;
        return [
          choice(`${p}type`, [...BAND_TYPES], 4),
          num(`${p}freq`, 10, 22000, 1000, "Hz"),
          num(`${p}q`, 0.1, 18, 0.707),
          num(`${p}gain`, -24, 24, 0, "dB"),
          choice(`${p}slope`, ["12", "24", "48"]),
        ];
      }).flat(),
    ],
  },
  {
    type: "dsp",
    inputs: ["in"],
    params: [
      ...Array.from({ length: 16 }, (_, i) => num(`s${i + 1}`, -1000000, 1000000, 0)),
      { ...choice("quality", ["1x", "2x", "4x"]), structural: true },
    ],
  },
  {
    type: "amp",
    inputs: ["in"],
    params: [choice("source", ["modeled", "captured"]), num("gain", 0, 1, 0.5)],
  },
];

/** in -> (blocks in order) -> out, each block given as [id, type, params]. */
export function chainProject(
  blocks: [string, string, Record<string, unknown>?][],
  extra: Project = {},
): Project {
  const ids = ["in", ...blocks.map(([id]) => id), "out"];
  return {
    product: { name: "Test" },
    graph: {
      nodes: [
        { id: "in", type: "input" },
        ...blocks.map(([id, type, params]) => ({ id, type, ...(params ? { params } : {}) })),
        { id: "out", type: "output" },
      ],
      connections: ids.slice(1).map((id, i) => `${ids[i]} -> ${id}`),
    },
    parameters: [],
    ...extra,
  };
}

/** A studio with `project` open on a fake back end, and `node` drawn with the screens' context. */
export async function studioWith(
  project: Project,
  modules: ModuleDescriptor[] = MODULES,
  platform: Platform = "mac",
) {
  const shell = new FakeShell();
  answerBasics(shell, project);
  shell.script.set("modules", () => modules);
  shell.script.set("set_node_param", () => true);
  shell.script.set("meters", () => ({ values: [0] }));
  const api = new BackendApi(shell);
  const store = createStudioStore(api);
  await store.getState().boot();
  await store.getState().open("/p/test");
  shell.calls.length = 0;
  const sent = (command: string) =>
    shell.calls.filter((c) => c.command === command).map((c) => c.args);
  const mount = async (node: ReactNode) => {
    let view: ReturnType<typeof render> | undefined;
    await act(async () => {
      view = render(
        <StudioContext.Provider value={{ store, api, shell, platform }}>
          {node}
        </StudioContext.Provider>,
      );
    });
    return view as ReturnType<typeof render>;
  };
  const node = (id: string) =>
    store.getState().project?.graph.nodes.find((n: { id: string }) => n.id === id);
  return { shell, api, store, sent, mount, node };
}
