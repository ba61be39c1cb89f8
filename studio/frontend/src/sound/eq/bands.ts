// Adding and removing EQ bands. Removing a band moves the following bands
// down by one, and with them every control target and modulation that names
// their settings, so each keeps driving the same band.
import {
  controlsOf,
  isObject,
  nodesOf,
  type Json,
  type Project,
  type SettingDescriptor,
} from "../../model/types";
import { BAND_FIELDS, MAX_BANDS, bandCount, bandPrefix } from "./response";

const START_FREQS = [1000, 100, 250, 500, 1000, 2500, 5000, 10000];

function paramsOf(project: Project, id: string): Record<string, Json> | undefined {
  const node = nodesOf(project).find((n) => n?.id === id);
  if (!node) return undefined;
  if (!isObject(node.params)) node.params = {};
  return node.params;
}

/** Adds a bell band; answers its index, or -1 when the block already has eight. */
export function addBand(
  project: Project,
  id: string,
  settings: readonly SettingDescriptor[],
  at?: { freq: number; gain: number },
): number {
  const node = nodesOf(project).find((n) => n?.id === id);
  const n = bandCount(node, settings);
  const params = paramsOf(project, id);
  if (!params || n >= MAX_BANDS) return -1;
  const prefix = bandPrefix(n);
  params.bands = n + 1;
  params[`${prefix}type`] = "peak";
  params[`${prefix}freq`] = at ? Math.round(at.freq) : START_FREQS[n];
  params[`${prefix}q`] = 1;
  params[`${prefix}gain`] = at ? at.gain : 0;
  params[`${prefix}slope`] = "12";
  return n;
}

/** Renames (or with `to` null removes) the control targets and modulations of one setting. */
function retarget(project: Project, id: string, from: string, to: string | null): void {
  for (const control of controlsOf(project)) {
    if (!Array.isArray(control.targets)) continue;
    control.targets = control.targets.filter((t: Json) => {
      if (t?.node !== id || t?.param !== from) return true;
      if (to === null) return false;
      t.param = to;
      return true;
    });
  }
  if (!Array.isArray(project.modulations)) return;
  project.modulations = project.modulations.filter((m: Json) => {
    if (m?.target !== `${id}.${from}`) return true;
    if (to === null) return false;
    m.target = `${id}.${to}`;
    return true;
  });
  if (project.modulations.length === 0) delete project.modulations;
}

/** Removes band t; answers the band to select next. */
export function removeBand(
  project: Project,
  id: string,
  settings: readonly SettingDescriptor[],
  t: number,
): number {
  const node = nodesOf(project).find((n) => n?.id === id);
  const n = bandCount(node, settings);
  const params = paramsOf(project, id);
  if (!params || t < 0 || t >= n) return Math.max(0, Math.min(t, n - 1));
  for (const field of BAND_FIELDS) retarget(project, id, bandPrefix(t) + field, null);
  for (let k = t; k <= n - 2; k++) {
    for (const field of BAND_FIELDS) {
      const to = bandPrefix(k) + field;
      const from = bandPrefix(k + 1) + field;
      if (Object.hasOwn(params, from)) params[to] = params[from];
      else delete params[to];
      retarget(project, id, from, to);
    }
  }
  for (const field of BAND_FIELDS) delete params[bandPrefix(n - 1) + field];
  params.bands = Math.max(1, n - 1);
  if (n === 1) {
    params.type = "peak";
    params.gain = 0;
  }
  return Math.max(0, t - 1);
}
