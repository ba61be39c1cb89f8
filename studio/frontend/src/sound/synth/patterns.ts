// FM routing patterns: which oscillators shape which, for n active oscillators.
import type { Json, ModuleDescriptor } from "../../model/types";
import { findSetting, readSetting } from "./layout";

export const FM_PATTERNS = [
  "stack",
  "twoStacks",
  "pairs",
  "oneToAll",
  "allToOne",
  "additive",
] as const;
export type FmPattern = (typeof FM_PATTERNS)[number];

/** A route: the modulator shapes the carrier. */
export type Route = readonly [modulator: number, carrier: number];

export interface PatternRoutes {
  routes: Route[];
  carriers: number[];
}

const range = (from: number, to: number): number[] =>
  Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);

export function patternRoutes(pattern: FmPattern, n: number): PatternRoutes {
  switch (pattern) {
    case "stack":
      return { routes: range(2, n).map((k) => [k, k - 1]), carriers: [1] };
    case "twoStacks": {
      const h = Math.ceil(n / 2);
      const routes: Route[] = [...range(2, h), ...range(h + 2, n)].map((k) => [k, k - 1]);
      return { routes, carriers: n > 2 ? [1, h + 1] : [1, 2] };
    }
    case "pairs": {
      const carriers = range(1, n).filter((r) => r % 2 === 1);
      return { routes: carriers.filter((r) => r + 1 <= n).map((r) => [r + 1, r]), carriers };
    }
    case "oneToAll":
      return { routes: range(1, n - 1).map((k) => [n, k]), carriers: range(1, n - 1) };
    case "allToOne":
      return { routes: range(2, n).map((k) => [k, 1]), carriers: [1] };
    case "additive":
      return { routes: [], carriers: range(1, n) };
  }
}

const routeKey = (i: number, j: number) => `fm.${i}to${j}`;

/** The settings of every route between n oscillators. */
export const fmRouteNames = (n: number): string[] =>
  range(1, n).flatMap((i) => range(1, n).flatMap((j) => (i === j ? [] : [routeKey(i, j)])));

export function currentPattern(
  node: Json,
  descriptor: ModuleDescriptor | undefined,
  n: number,
): FmPattern | "custom" {
  const active = new Set<string>();
  for (const name of fmRouteNames(n))
    if (findSetting(descriptor, name) && readSetting(node, descriptor, name, 0) > 0)
      active.add(name);
  const found = FM_PATTERNS.find((pattern) => {
    const routes = patternRoutes(pattern, n).routes.map(([i, j]) => routeKey(i, j));
    return routes.length === active.size && routes.every((route) => active.has(route));
  });
  return found ?? "custom";
}

export function applyPattern(
  node: Json,
  descriptor: ModuleDescriptor | undefined,
  pattern: FmPattern,
  n: number,
): void {
  if (typeof node.params !== "object" || node.params === null) node.params = {};
  const params = node.params as Record<string, Json>;
  for (const i of range(1, 6))
    for (const j of range(1, 6)) if (i !== j) delete params[routeKey(i, j)];
  const { routes, carriers } = patternRoutes(pattern, n);
  for (const [i, j] of routes) params[routeKey(i, j)] = 0.3;
  for (const k of range(1, n)) {
    const level = `osc${k}.level`;
    if (!carriers.includes(k)) params[level] = 0;
    else if (readSetting(node, descriptor, level, 0) === 0) params[level] = 0.7;
  }
}
