// Counting how often components are drawn, for tests of what an edit draws
// again: a module's components are swapped for counting wrappers in a
// `vi.mock` factory, and the test reads `draws` after the change.
//
//   vi.mock("./Knob", async (original) =>
//     (await import("../../testing/draws")).counting(await original(), { Knob: "knob" }),
//   );

/** Draws per name since the last `draws.clear()`. */
export const draws = new Map<string, number>();

/** The module with each named component replaced by one that counts its draws. */
export function counting<M extends object>(module: M, names: Partial<Record<keyof M, string>>): M {
  const swapped = { ...module } as Record<string, unknown>;
  for (const [key, name] of Object.entries(names) as [string, string][]) {
    const component = swapped[key] as (props: unknown) => unknown;
    swapped[key] = (props: unknown) => {
      draws.set(name, (draws.get(name) ?? 0) + 1);
      return component(props);
    };
  }
  return swapped as M;
}
