// The one way a knob, menu or option button changes a block setting: the
// engine is asked to take the change directly, then the project records it.
// A change the engine took is a live edit (the save does not reload the
// engine); one it refused, or could not be asked about (no audio output, a
// full queue), is a plain edit, so the next save reloads the engine with it.
import type { BackendApi } from "../../bridge/api";
import type { Json, SettingDescriptor } from "../../model/types";
import { latestPerKey } from "../../store/latest";
import type { StudioStore } from "../../store/studio";

export interface SettingServices {
  api: Pick<BackendApi, "setNodeParam">;
  store: StudioStore;
}

export const roundTo = (value: number, decimals: number) => {
  const scale = 10 ** decimals;
  return Math.round(value * scale) / scale;
};

/** What the project stores for a setting: a choice by its name, a number to 3 decimals. */
export function storedSetting(setting: SettingDescriptor, value: number): string | number {
  const choices = setting.choices ?? [];
  if (choices.length > 0) {
    const index = Math.min(choices.length - 1, Math.max(0, Math.round(value)));
    return choices[index] as string;
  }
  return roundTo(value, 3);
}

/** Sends one setting to the engine and stores `stored` once it answers. */
async function sendAndStore(
  { api, store }: SettingServices,
  node: string,
  name: string,
  value: number,
  stored: Json,
): Promise<void> {
  let live = false;
  try {
    live = (await api.setNodeParam(node, name, value)) === true;
  } catch {
    live = false;
  }
  store.getState().edit(
    (project) => {
      const block = Array.isArray(project.graph?.nodes)
        ? project.graph.nodes.find((n: Json) => n?.id === node)
        : undefined;
      if (!block) return;
      if (typeof block.params !== "object" || block.params === null || Array.isArray(block.params))
        block.params = {};
      block.params[name] = stored;
    },
    { coalesce: `${node}.${name}`, live },
  );
}

interface Change {
  services: SettingServices;
  node: string;
  name: string;
  value: number;
  stored: Json;
}

/** Per store, the sender that keeps one change per setting on its way to the engine. */
const senders = new WeakMap<StudioStore, (key: string, change: Change) => Promise<void>>();

/**
 * Sends one setting to the engine and stores `stored` under `name` once it
 * answers, coalesced per block and setting. One change of a setting is on its
 * way at a time: a change made meanwhile waits for the answer and replaces any
 * other waiting one (a drag sends its latest value, in order), and the call
 * completes when the change that carries it is stored.
 */
export function writeNodeSetting(
  services: SettingServices,
  node: string,
  name: string,
  value: number,
  stored: Json,
): Promise<void> {
  let send = senders.get(services.store);
  if (!send) {
    send = latestPerKey((_key, c: Change) =>
      sendAndStore(c.services, c.node, c.name, c.value, c.stored),
    );
    senders.set(services.store, send);
  }
  return send(`${node}.${name}`, { services, node, name, value, stored });
}

export function setBlockSetting(
  services: SettingServices,
  node: string,
  setting: SettingDescriptor,
  value: number,
): Promise<void> {
  return writeNodeSetting(services, node, setting.name, value, storedSetting(setting, value));
}
