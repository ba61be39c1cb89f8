// The meter poll: one "meters" call every 33 ms without waiting for the
// answer before the next, applied in the order the answers arrive. While the
// back end's event loop is busy the calls would pile up, so a tick is skipped
// while two calls are still out.

export const METER_POLL_MS = 33;
export const MAX_OUTSTANDING = 2;

export function startMeterPoll(
  ask: () => Promise<unknown>,
  apply: (answer: unknown) => void,
  every = METER_POLL_MS,
): () => void {
  let outstanding = 0;
  let stopped = false;
  const tick = () => {
    if (outstanding >= MAX_OUTSTANDING) return;
    outstanding += 1;
    ask()
      .then(
        (answer) => {
          if (!stopped) apply(answer);
        },
        () => undefined,
      )
      .finally(() => {
        outstanding -= 1;
      });
  };
  const timer = setInterval(tick, every);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
