// One small line icon per widget kind, drawn on a 24 by 24 grid. The icon
// draws only when its kind or size changes, not with the row that holds it.
import { memo } from "react";

const PATHS: Record<string, string> = {
  knob: "M12 3a9 9 0 1 0 .01 0M12 12 16 7",
  slider: "M12 3v18M8 9h8",
  number: "M4 7h16v10H4zM9 10v4M13 10h2v2h-2v2h2",
  button: "M5 8h14v8H5zM9 12h6",
  momentary: "M6 10h12v6H6zM12 3v5M10 6l2 2 2-2",
  selector: "M12 4a8 8 0 1 0 .01 0M12 12h5M16 9l1 3-3 1",
  menu: "M4 7h16v10H4zM14 11l2 2 2-2",
  segmented: "M3 8h18v8H3zM9 8v8M15 8v8",
  rotary: "M12 3a9 9 0 1 0 .01 0M12 12V6M5 12h1M18 12h1M12 19v1",
};

export const WidgetIcon = memo(function WidgetIcon({
  kind,
  size = 18,
}: {
  kind: string;
  size?: number;
}) {
  return (
    <svg
      className="widget-icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={PATHS[kind] ?? PATHS.knob} />
    </svg>
  );
});
