// A modulation line: the canvas component's own stepped line, whose ends
// follow a block while it is dragged.
import { getSmoothStepPath, Position, type Edge, type EdgeProps } from "@xyflow/react";
import { memo, useContext, useMemo, useRef } from "react";
import { shiftedEnds, shiftState, useHandDrawn, type LineShift } from "../drag";
import { CanvasContext } from "./context";
import { LinePaths, setRoute } from "./paths";

function ModulationLineView({
  id,
  sourcePosition = Position.Bottom,
  targetPosition = Position.Top,
  style,
  pathOptions,
  interactionWidth,
  ...drawn
}: EdgeProps<Edge<Record<string, unknown>, "smoothstep">> & {
  pathOptions?: { borderRadius?: number };
}) {
  const { shifts } = useContext(CanvasContext);
  const line = useRef<SVGPathElement>(null);
  const state = useMemo(() => shiftState(shifts, id), [shifts, id]);
  const draw = ([shift]: [LineShift | undefined]) => {
    const [path] = getSmoothStepPath({
      ...shiftedEnds(shift, drawn),
      sourcePosition,
      targetPosition,
      borderRadius: pathOptions?.borderRadius,
    });
    return { shape: "", path };
  };
  const { path } = useHandDrawn(state, draw, (next) => setRoute(line.current, next.path));
  return (
    <LinePaths
      path={path}
      lineRef={line}
      style={style}
      {...(interactionWidth === undefined ? {} : { interactionWidth })}
    />
  );
}

export const ModulationLine = memo(ModulationLineView);
