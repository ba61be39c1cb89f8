// A value that its readers watch in parts: read at any time, replaced by an
// update, and each component that shows a part of it is drawn again only when
// that part changes (not when the component around it is).
import { useSyncExternalStore } from "react";

export class Watched<T> {
  private readonly listeners = new Set<() => void>();

  constructor(private value: T) {}

  readonly get = (): T => this.value;

  readonly set = (update: (value: T) => T): void => {
    const next = update(this.value);
    if (Object.is(next, this.value)) return;
    this.value = next;
    for (const listener of [...this.listeners]) listener();
  };

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };
}

/** One part of a watched value; the caller is drawn again when that part changes. */
export function useWatched<T, P>(watched: Watched<T>, part: (value: T) => P): P {
  return useSyncExternalStore(watched.subscribe, () => part(watched.get()));
}
