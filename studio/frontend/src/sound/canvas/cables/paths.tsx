// A line's route as the canvas component draws it: the visible path and the
// wider invisible one that takes the pointer. The visible path's element lets
// a drag set the route on every path of the line by hand.
import type { CSSProperties, Ref } from "react";

export function LinePaths({
  path,
  lineRef,
  className,
  style,
  interactionWidth = 20,
}: {
  path: string;
  lineRef: Ref<SVGPathElement>;
  className?: string;
  style?: CSSProperties | undefined;
  interactionWidth?: number;
}) {
  return (
    <>
      <path
        ref={lineRef}
        d={path}
        fill="none"
        className={className ? `react-flow__edge-path ${className}` : "react-flow__edge-path"}
        style={style}
      />
      {interactionWidth ? (
        <path
          d={path}
          fill="none"
          strokeOpacity={0}
          strokeWidth={interactionWidth}
          className="react-flow__edge-interaction"
        />
      ) : null}
    </>
  );
}

/** The paths of a line's group that draw its route (the dots' path included). */
const ROUTE_PATHS = "path.react-flow__edge-path, path.react-flow__edge-interaction, path.flow";

/** Sets the route `path` on every path of the line whose visible path is `line`. */
export function setRoute(line: SVGPathElement | null, path: string) {
  for (const element of line?.parentElement?.querySelectorAll(ROUTE_PATHS) ?? [])
    element.setAttribute("d", path);
}
