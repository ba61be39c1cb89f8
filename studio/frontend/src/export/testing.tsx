// The Export tab and its cards on a fake back end, with a project open.
import { act, fireEvent } from "@testing-library/react";
import type { Platform } from "../frame/platform";
import type { Json, Project } from "../model/types";
import { studioWith } from "../sound/inspector/testing";

export const DIR = "/home/ann/Music/Orvane/Projects/Fuzz";

export const effectProject = (product: Record<string, Json>): Project => ({
  product,
  graph: {
    nodes: [
      { id: "in", type: "input" },
      { id: "out", type: "output" },
    ],
    connections: ["in -> out"],
  },
  parameters: [],
});

/** A status as the back end answers it, installed in `formats` under ann's home. */
export function statusOf(
  formats: string[],
  fields: Partial<Record<"liveLink" | "engineOutdated", boolean>> &
    Partial<Record<"installedName" | "installedVendor" | "installedVersion", string | null>> = {},
) {
  return {
    installed: formats.map((f) => [f, `/home/ann/.${f}/Fuzz.${f}`]),
    liveLink: false,
    installedName: formats.length > 0 ? "Fuzz" : null,
    installedVendor: formats.length > 0 ? "Ann" : null,
    installedVersion: formats.length > 0 ? "1.0.0" : null,
    engineOutdated: false,
    ...fields,
  };
}

/** A promise with its ends in hand, for answers that arrive when the test says. */
export function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (reason: unknown) => void = () => undefined;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

export async function exportStudio(
  product: Record<string, Json> = { name: "Fuzz", vendor: "Ann", version: "1.0.0" },
  platform: Platform = "mac",
  engineError: string | null = null,
) {
  const studio = await studioWith(effectProject(product), [], platform);
  await studio.store.getState().open(DIR);
  studio.store.setState({ engineError, tab: "export" });
  studio.shell.script.set("install_status", () => statusOf([]));
  studio.shell.script.set("show_folder", () => null);
  studio.shell.calls.length = 0;
  return studio;
}

export const click = async (element: Element) => {
  await act(async () => {
    fireEvent.click(element);
  });
};

/** Lets answers already given reach the screen. */
export const settle = () => act(async () => {});
