// Polls that never pile up: a tick while the previous call is still out is
// skipped, so a slow back end sees at most one call of each poll at a time.
import { useEffect, useRef, useState } from "react";
import type { BackendApi } from "../../bridge/api";

/** Calls `tick` every `ms` while `active`, skipping ticks while one is outstanding. */
export function usePoll(active: boolean, ms: number, tick: () => Promise<void>): void {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    if (!active) return;
    let busy = false;
    let gone = false;
    const timer = setInterval(() => {
      if (busy || gone) return;
      busy = true;
      latest
        .current()
        .catch(() => undefined)
        .finally(() => {
          busy = false;
        });
    }, ms);
    return () => {
      gone = true;
      clearInterval(timer);
    };
  }, [active, ms]);
}

/** values[0] of "meters" for one meter name, polled; failures keep the last value. */
export function useMeterValue(
  api: Pick<BackendApi, "meters">,
  name: string | null,
  ms: number,
): number {
  const [value, setValue] = useState(0);
  useEffect(() => setValue(0), [name]);
  usePoll(name !== null, ms, async () => {
    if (name === null) return;
    const answer = (await api.meters([name])) as { values?: unknown[] } | null;
    const first = Array.isArray(answer?.values) ? answer.values[0] : undefined;
    setValue(typeof first === "number" ? first : 0);
  });
  return value;
}
