// Values sent one at a time per key: while one is on its way, a newer value
// for the same key waits and replaces any other waiting one, and goes when the
// answer comes (a drag's latest value, in order).

/**
 * A sender of `send(key, value)` calls that keeps one call per key on its way.
 * Each call's promise settles once the call that carries its value, or the
 * newer value that replaced it, has been answered.
 */
export function latestPerKey<V>(
  send: (key: string, value: V) => Promise<unknown>,
): (key: string, value: V) => Promise<void> {
  // Per key on its way: the value waiting to go next with the callers it carries, or null.
  const waiting = new Map<string, { value: V; done: (() => void)[] } | null>();
  const go = (key: string, value: V, done: (() => void)[]) => {
    waiting.set(key, null);
    void send(key, value)
      .catch(() => undefined)
      .then(() => {
        for (const settle of done) settle();
        const next = waiting.get(key);
        if (next) go(key, next.value, next.done);
        else waiting.delete(key);
      });
  };
  return (key, value) =>
    new Promise<void>((resolve) => {
      if (waiting.has(key))
        waiting.set(key, { value, done: [...(waiting.get(key)?.done ?? []), resolve] });
      else go(key, value, [resolve]);
    });
}
