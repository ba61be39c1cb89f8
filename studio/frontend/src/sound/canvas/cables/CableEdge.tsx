// One cable: its route with lanes and a stored bend, the flow of dots once
// the preview has played, the grip that moves its run and the remove button.
import { EdgeLabelRenderer, useReactFlow, type Edge, type EdgeProps } from "@xyflow/react";
import { memo, useContext, useMemo, useRef, useState, type PointerEvent, type Ref } from "react";
import { useServices } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { canonicalConnection } from "../../../model/connection";
import { isObject } from "../../../model/types";
import { CanvasContext, cableState, useCableHovered } from "./context";
import type { CableData } from "../items";
import { shiftedEnds, useHandDrawn, type LineShift } from "../drag";
import { LinePaths, setRoute } from "./paths";
import {
  cableRoute,
  cornerDots,
  LANE_GAP,
  removeButtonPoint,
  roundedPath,
  type Bend,
  type Route,
} from "./route";

export type CableEdgeType = Edge<CableData, "cable">;

const CORNER_DOT = 2.6;

const removeTransform = (at: { x: number; y: number }) =>
  `translate(-50%, -50%) translate(${at.x}px, ${at.y}px)`;

/**
 * The canvas component measures the handles on screen and divides by the zoom,
 * which leaves a rounding error when it measures at another zoom than 1: back
 * to the 64ths of a px the browser lays them out in, so that a cable's route
 * (straight or not, for one) does not depend on the zoom it was measured at.
 */
const laidOut = (px: number) => Math.round(px * 64) / 64;

/** Stores a cable's hand-moved route; none brings back the automatic route. */
function storeBend(edit: ReturnType<typeof useServices>["store"], text: string, bend: Bend | null) {
  const key = canonicalConnection(text);
  edit.getState().edit(
    (project) => {
      if (!isObject(project.editor)) project.editor = {};
      if (!isObject(project.editor.cables)) project.editor.cables = {};
      if (bend) project.editor.cables[key] = bend;
      else delete project.editor.cables[key];
    },
    { live: true },
  );
}

function CableEdgeView({ id, data, selected, ...drawn }: EdgeProps<CableEdgeType>) {
  const { marks, shifts, dots } = useContext(CanvasContext);
  const hovered = useCableHovered(marks, id);
  const setHovered = (on: string | null) => marks.setState({ hovered: on });
  const [bending, setBending] = useState<Bend | null>(null);
  const stored = data?.bend ?? null;
  const bend = bending ?? stored;
  const active = Boolean(selected) || hovered || bending !== null;
  // The drag's shift and whether the cable is lit as the drop target change on a drag's steps.
  const state = useMemo(() => cableState(shifts, marks, id), [shifts, marks, id]);
  const draw = ([shift, lit]: [LineShift | undefined, boolean]) => {
    const ends = shiftedEnds(shift, drawn);
    const [sourceX, sourceY, targetX, targetY] = [
      ends.sourceX,
      ends.sourceY,
      ends.targetX,
      ends.targetY,
    ].map(laidOut) as [number, number, number, number];
    const route = cableRoute(
      { x: sourceX, y: sourceY },
      { x: targetX, y: targetY },
      bend,
      bend ? 0 : (shift?.lane ?? data?.lane ?? 0),
    );
    const grip = route.grip && (active || stored !== null) ? route.grip : null;
    const corners = route.points.length > 2 ? cornerDots(route.points, CORNER_DOT) : null;
    const removable = (selected || hovered) && !lit && bending === null;
    return {
      shape: `${corners !== null}|${grip?.axis ?? ""}|${removable}`,
      lit,
      stroke: lit ? "var(--lamp)" : (data?.color ?? "var(--text-3)"),
      width: lit ? 4.5 : active ? 4.2 : 2.5,
      path: roundedPath(route.points),
      corners,
      grip,
      remove: removeButtonPoint(route.points, route.grip),
      removable,
    };
  };
  const line = useRef<SVGPathElement>(null);
  const corner = useRef<SVGPathElement>(null);
  const gripCircle = useRef<SVGCircleElement>(null);
  const removeButton = useRef<HTMLButtonElement>(null);
  const drawing = useHandDrawn(state, draw, (next) => {
    setRoute(line.current, next.path);
    line.current?.classList.toggle("lit", next.lit);
    line.current?.style.setProperty("stroke", next.stroke);
    line.current?.style.setProperty("stroke-width", String(next.width));
    corner.current?.setAttribute("fill", next.stroke);
    if (next.corners !== null) corner.current?.setAttribute("d", next.corners);
    if (next.grip) {
      gripCircle.current?.setAttribute("cx", String(next.grip.x));
      gripCircle.current?.setAttribute("cy", String(next.grip.y));
    }
    removeButton.current?.style.setProperty("transform", removeTransform(next.remove));
  });

  const { lit, stroke, path, corners, grip, remove, removable } = drawing;

  // Drawn inside the canvas component's group of the cable (class "ov-edge"), which
  // reports the pointer entering and leaving it to the canvas.
  return (
    <>
      <LinePaths
        path={path}
        lineRef={line}
        interactionWidth={24}
        {...(lit ? { className: "lit" } : {})}
        style={{ stroke, strokeWidth: drawing.width }}
      />
      {dots && <path className="flow" d={path} fill="none" />}
      {corners !== null && <path ref={corner} className="corner" d={corners} fill={stroke} />}
      {grip && (
        <Grip id={id} grip={grip} bending={bending} onBend={setBending} circleRef={gripCircle} />
      )}
      {removable && (
        <EdgeLabelRenderer>
          <RemoveButton id={id} at={remove} onHover={setHovered} buttonRef={removeButton} />
        </EdgeLabelRenderer>
      )}
    </>
  );
}

/** The grip that moves a cable's run (only drawn grips look up the view). */
function Grip({
  id,
  grip,
  bending,
  onBend,
  circleRef,
}: {
  id: string;
  grip: NonNullable<Route["grip"]>;
  bending: Bend | null;
  onBend(bend: Bend | null): void;
  circleRef: Ref<SVGCircleElement>;
}) {
  const { store } = useServices();
  const { snap } = useContext(CanvasContext);
  const { screenToFlowPosition } = useReactFlow();
  const move = (event: PointerEvent<SVGCircleElement>) => {
    if (!event.currentTarget.hasPointerCapture(event.pointerId)) return;
    const at = screenToFlowPosition({ x: event.clientX, y: event.clientY });
    const value = grip.axis === "x" ? at.x : at.y;
    const placed = snap ? Math.round(value / LANE_GAP) * LANE_GAP : Math.round(value);
    onBend(grip.axis === "x" ? { x: placed } : { y: placed });
  };
  return (
    <circle
      ref={circleRef}
      className="grip nodrag nopan"
      cx={grip.x}
      cy={grip.y}
      r={5}
      data-axis={grip.axis}
      onPointerDown={(event) => {
        event.stopPropagation();
        event.currentTarget.setPointerCapture(event.pointerId);
        onBend(grip.axis === "x" ? { x: grip.x } : { y: grip.y });
      }}
      onPointerMove={move}
      onPointerUp={(event) => {
        event.currentTarget.releasePointerCapture(event.pointerId);
        if (bending) storeBend(store, id, bending);
        onBend(null);
      }}
      onDoubleClick={(event) => {
        event.stopPropagation();
        storeBend(store, id, null);
      }}
    >
      <title>{translate("Drag to move this cable (double-click: automatic route)")}</title>
    </circle>
  );
}

function RemoveButton({
  id,
  at,
  onHover,
  buttonRef,
}: {
  id: string;
  at: { x: number; y: number };
  onHover(id: string | null): void;
  buttonRef: Ref<HTMLButtonElement>;
}) {
  const { store } = useServices();
  return (
    <button
      ref={buttonRef}
      className="cable-remove nodrag nopan"
      title={translate("Remove cable")}
      aria-label={translate("Remove cable")}
      style={{ transform: removeTransform(at) }}
      onMouseEnter={() => onHover(id)}
      onMouseLeave={() => onHover(null)}
      onClick={() => {
        const key = canonicalConnection(id);
        store.getState().edit((project) => {
          project.graph.connections = project.graph.connections.filter(
            (text: unknown) => canonicalConnection(text) !== key,
          );
        });
        onHover(null);
      }}
    >
      ×
    </button>
  );
}

export const CableEdge = memo(CableEdgeView);
