// Values sent one at a time per key: while one is on its way, a newer value
// for the same key waits and replaces any other waiting one, and goes when the
// answer comes (a drag's latest value, in order). With a spacing, it also waits
// until that many milliseconds have passed since the key's last send: a fast
// drag sends a few values a second instead of one a move, and still ends on
// its last value.

/**
 * A sender of `send(key, value)` calls that keeps one call per key on its way,
 * each at least `spacing` ms after the key's previous one. Each call's promise
 * settles once the call that carries its value, or the newer value that
 * replaced it, has been answered.
 */
export function latestPerKey<V>(
  send: (key: string, value: V) => Promise<unknown>,
  spacing = 0,
): (key: string, value: V) => Promise<void> {
  // Per key on its way: the value waiting to go next with the callers it carries, or null.
  const waiting = new Map<string, { value: V; done: (() => void)[] } | null>();
  const go = (key: string, value: V, done: (() => void)[]) => {
    waiting.set(key, null);
    // What the next send waits for: the answer, and the spacing when there is one.
    let pending = spacing > 0 ? 2 : 1;
    const step = () => {
      if (--pending > 0) return;
      const next = waiting.get(key);
      if (next) go(key, next.value, next.done);
      else waiting.delete(key);
    };
    if (spacing > 0) setTimeout(step, spacing);
    void send(key, value)
      .catch(() => undefined)
      .then(() => {
        for (const settle of done) settle();
        step();
      });
  };
  return (key, value) =>
    new Promise<void>((resolve) => {
      if (waiting.has(key))
        waiting.set(key, { value, done: [...(waiting.get(key)?.done ?? []), resolve] });
      else go(key, value, [resolve]);
    });
}
