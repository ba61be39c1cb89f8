// Counting how often components are drawn, for tests of what an edit draws
// again: a module's components are swapped for counting wrappers in a
// `vi.mock` factory, and the test reads `draws` after the change.
//
//   vi.mock("./Knob", async (original) =>
//     (await import("../../testing/draws")).counting(await original(), { Knob: "knob" }),
//   );

import { memo, type FunctionComponent } from "react";

/** Draws per name since the last `draws.clear()`. */
export const draws = new Map<string, number>();

const MEMO = Symbol.for("react.memo");

/** A component that counts its draws under `name`; a memo component stays one. */
function countingComponent(component: unknown, name: string): unknown {
  const memoised = component as {
    $$typeof?: symbol;
    type?: unknown;
    compare?: null | (() => boolean);
  };
  if (typeof component === "object" && memoised?.$$typeof === MEMO)
    return memo(
      countingComponent(memoised.type, name) as FunctionComponent,
      memoised.compare ?? undefined,
    );
  const draw = component as (props: unknown) => unknown;
  return (props: unknown) => {
    draws.set(name, (draws.get(name) ?? 0) + 1);
    return draw(props);
  };
}

/** The module with each named component replaced by one that counts its draws. */
export function counting<M extends object>(module: M, names: Partial<Record<keyof M, string>>): M {
  const swapped = { ...module } as Record<string, unknown>;
  for (const [key, name] of Object.entries(names) as [string, string][])
    swapped[key] = countingComponent(swapped[key], name);
  return swapped as M;
}
