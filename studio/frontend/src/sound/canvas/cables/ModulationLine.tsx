// A modulation line: the canvas component's own stepped line, whose ends
// follow a block while it is dragged.
import { BaseEdge, getSmoothStepPath, Position, type Edge, type EdgeProps } from "@xyflow/react";
import { memo, useContext } from "react";
import { shiftedEnds, useLineShift } from "../drag";
import { CanvasContext } from "./context";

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
  const shift = useLineShift(shifts, id);
  const [path] = getSmoothStepPath({
    ...shiftedEnds(shift, drawn),
    sourcePosition,
    targetPosition,
    borderRadius: pathOptions?.borderRadius,
  });
  return (
    <BaseEdge
      path={path}
      style={style}
      {...(interactionWidth === undefined ? {} : { interactionWidth })}
    />
  );
}

export const ModulationLine = memo(ModulationLineView);
