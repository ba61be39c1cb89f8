// Values sent to the engine one at a time per key: while one is on its way,
// a newer value for the same key waits and replaces any other waiting one,
// and goes when the answer comes (a drag's latest value, in order).

/** A sender of `send(key, value)` calls that keeps one call per key on its way. */
export function latestPerKey<V>(
  send: (key: string, value: V) => Promise<unknown>,
): (key: string, value: V) => void {
  // Per key on its way: the value waiting to go next, or null.
  const waiting = new Map<string, { value: V } | null>();
  const go = (key: string, value: V) => {
    waiting.set(key, null);
    void send(key, value)
      .catch(() => undefined)
      .then(() => {
        const next = waiting.get(key);
        if (next) go(key, next.value);
        else waiting.delete(key);
      });
  };
  return (key, value) => {
    if (waiting.has(key)) waiting.set(key, { value });
    else go(key, value);
  };
}
