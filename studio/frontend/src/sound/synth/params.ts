// The synth block's settings as the editor's controls read them: one
// subscription to the store per editor, and each control told only when a
// setting it reads changed. A knob edit then wakes the one knob that shows it,
// not the few hundred controls, cards and the editor's header around it.
import { useCallback, useMemo, useSyncExternalStore } from "react";
import { nodesOf, type Json, type Project } from "../../model/types";
import type { StudioStore } from "../../store/studio";

type Params = Readonly<Record<string, Json>> | undefined;

function paramsIn(project: Project | null, node: string): Params {
  const block = project === null ? undefined : nodesOf(project).find((n) => n?.id === node);
  const params: unknown = block?.params;
  return typeof params === "object" && params !== null && !Array.isArray(params)
    ? (params as Record<string, Json>)
    : undefined;
}

export class SynthParams {
  private project: Project | null = null;
  private current: Params;
  /** The settings the listeners were last told about. */
  private told: Params;
  private readonly listeners = new Map<() => void, readonly string[]>();
  private unsubscribe: (() => void) | null = null;

  constructor(
    private readonly store: StudioStore,
    private readonly node: string,
  ) {}

  /** The block's settings as stored now (undefined while the block is missing). */
  get params(): Params {
    const project = this.store.getState().project;
    if (project !== this.project) {
      this.project = project;
      this.current = paramsIn(project, this.node);
    }
    return this.current;
  }

  /** Calls `listener` whenever one of `names` changes; returns the way to stop. */
  subscribe(names: readonly string[], listener: () => void): () => void {
    this.listeners.set(listener, names);
    if (this.unsubscribe === null) {
      this.told = this.params;
      this.unsubscribe = this.store.subscribe(() => this.changed());
    }
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0 && this.unsubscribe !== null) {
        this.unsubscribe();
        this.unsubscribe = null;
      }
    };
  }

  private changed() {
    const before = this.told;
    const after = this.params;
    if (after === before) return;
    this.told = after;
    const woken: (() => void)[] = [];
    for (const [listener, names] of this.listeners)
      if (names.some((name) => before?.[name] !== after?.[name])) woken.push(listener);
    for (const listener of woken) listener();
  }
}

/**
 * What `read` makes of the settings `names`, read again only when one of them
 * changes. `read` returns a plain value (a number, a text): the component draws
 * again when it differs from the last one.
 */
export function useSettingsOf<T extends Json>(
  params: SynthParams,
  names: readonly string[],
  read: (params: Readonly<Record<string, Json>> | undefined) => T,
): T {
  const key = names.join(" ");
  // The names are known by their text, so a new array of the same names keeps the subscription.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stable = useMemo(() => names, [key]);
  const subscribe = useCallback(
    (listener: () => void) => params.subscribe(stable, listener),
    [params, stable],
  );
  return useSyncExternalStore(subscribe, () => read(params.params));
}
