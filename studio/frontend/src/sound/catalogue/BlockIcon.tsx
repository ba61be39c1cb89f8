// A block type's badge: its icon drawn in its colour on a square.
import type { CSSProperties } from "react";
import { CATALOGUE, DEFAULT_COLOR } from "./rows";

const PLAIN_LINE = "M4 12h16";

export function BlockIcon({ type, size = 30 }: { type: string; size?: number }) {
  const row = CATALOGUE[type];
  const style = {
    "--cap": row?.color ?? DEFAULT_COLOR,
    width: size,
    height: size,
  } as CSSProperties;
  const inner = size * 0.6;
  return (
    <span className="block-icon" style={style} aria-hidden="true">
      <svg
        width={inner}
        height={inner}
        viewBox="0 0 24 24"
        fill="none"
        stroke="var(--cap)"
        strokeWidth={2}
        strokeLinecap="round"
        strokeLinejoin="round"
      >
        <path d={row?.icon ?? PLAIN_LINE} />
      </svg>
    </span>
  );
}
