// Small drawings of the synth editor: an envelope's shape and an FM pattern.
import { memo } from "react";
import { patternRoutes, type FmPattern } from "./patterns";

export interface EnvelopeTimes {
  attack: number;
  decay: number;
  sustain: number;
  release: number;
}

/** The envelope's corners in a 180 by 44 drawing. */
export function envelopePoints({ attack: a, decay: d, sustain: s, release: r }: EnvelopeTimes) {
  const hold = 0.6 * Math.max(a + d + r, 0.3);
  const total = a + d + r + hold;
  const x = (v: number) => (v / total) * 180;
  const y = (v: number) => 4 + v * 36;
  return [
    [x(0), y(1)],
    [x(a), y(0)],
    [x(a + d), y(1 - s)],
    [x(a + d + hold), y(1 - s)],
    [x(a + d + hold + r), y(1)],
  ] as const;
}

export function EnvelopeGraph(times: EnvelopeTimes) {
  const points = envelopePoints(times)
    .map(([x, y]) => `${x},${y}`)
    .join(" ");
  return (
    <svg className="envelope-graph" width={180} height={44} viewBox="0 0 180 44">
      <polyline points={points} fill="none" stroke="currentColor" strokeWidth={1.5} />
    </svg>
  );
}

/** Where each oscillator of a pattern sits: carriers at the bottom, their modulators above. */
export function patternLayout(pattern: FmPattern, n: number) {
  const { routes, carriers } = patternRoutes(pattern, n);
  const depth = new Map<number, number>(carriers.map((c) => [c, 0]));
  for (let pass = 0; pass < 6; pass++)
    for (const [m, c] of routes) {
      const below = depth.get(c);
      if (below !== undefined) depth.set(m, Math.max(depth.get(m) ?? 0, below + 1));
    }
  const layers = Math.max(1, Math.max(0, ...depth.values()) + 1);
  const at = new Map<number, [number, number]>();
  for (let e = 0; e < layers; e++) {
    const row = Array.from({ length: n }, (_, i) => i + 1).filter((k) => (depth.get(k) ?? 0) === e);
    row.forEach((k, r) =>
      at.set(k, [((r + 1) * 92) / (row.length + 1), 46 - (e * 38) / Math.max(1, layers - 1 || 1)]),
    );
  }
  return { routes, carriers, at };
}

export const PatternDiagram = memo(function PatternDiagram({
  pattern,
  n,
}: {
  pattern: FmPattern;
  n: number;
}) {
  const { routes, carriers, at } = patternLayout(pattern, n);
  const place = (k: number) => at.get(k) ?? [0, 0];
  return (
    <svg className="pattern-diagram" width={92} height={58} viewBox="0 0 92 58" aria-hidden>
      {routes.map(([m, c]) => (
        <line
          key={`${m}-${c}`}
          x1={place(m)[0]}
          y1={place(m)[1]}
          x2={place(c)[0]}
          y2={place(c)[1]}
          stroke="currentColor"
        />
      ))}
      {carriers.map((c) => (
        <line
          key={`out${c}`}
          x1={place(c)[0]}
          y1={place(c)[1]}
          x2={place(c)[0]}
          y2={58}
          stroke="currentColor"
        />
      ))}
      {Array.from({ length: n }, (_, i) => i + 1).map((k) => (
        <g key={k} transform={`translate(${place(k)[0] - 7},${place(k)[1] - 7})`}>
          <rect
            width={14}
            height={14}
            rx={3}
            className={carriers.includes(k) ? "carrier" : "modulator"}
            fill={carriers.includes(k) ? "currentColor" : "var(--bg-1, #111)"}
            stroke="currentColor"
          />
          <text x={7} y={10.5} textAnchor="middle" fontSize={9}>
            {k}
          </text>
        </g>
      ))}
    </svg>
  );
});
