// What Design mode draws over the stage's picture, in design units scaled to
// the displayed size: the hover and selection outlines, the snap guides, the
// gaps around the moved or resized layer, its size while resized and the
// resize handles. It follows the outlines itself, so that during a layer drag
// an answer of the back end draws the overlay again and nothing else.
import { memo, useMemo } from "react";
import { isLockedPath, type Gui } from "../../model/gui/paths";
import type { GuiInfoStore, LayerBox } from "../guiInfo";
import { useStore } from "zustand";
import type { StoreApi } from "zustand/vanilla";
import {
  boxBounds,
  HANDLE_CURSORS,
  HANDLE_PX,
  HANDLES,
  handlePoint,
  measurements,
  showsHandles,
  type Measure,
  type Rect,
} from "./geometry";

export type Guides = { x: number | null; y: number | null };

export interface GuiOverlayProps {
  info: GuiInfoStore;
  /** The displayed size in CSS pixels, and the zoom from design units to it. */
  width: number;
  height: number;
  zoom: number;
  gui: Gui;
  selected: string | null;
  hover: string | null;
  /** The snap guides of a move, which follow the pointer without drawing the stage again. */
  guides: StoreApi<Guides>;
  /** The drag in progress. */
  drag: "move" | "resize" | "try" | null;
  /** The size a resize gives the layer, once it has one. */
  resized: [number, number] | null;
}

export const GuiOverlay = memo(function GuiOverlay(props: GuiOverlayProps) {
  const { info, gui, selected, drag } = props;
  const guides = useStore(props.guides, (g) => g);
  const boxes = useStore(info, (i) => i.boxes);
  const size = useStore(info, (i) => i.size);
  const boxOf = (path: string | null) => (path ? boxes.find((b) => b.path === path) : undefined);
  const selectedBox = boxOf(selected);
  const hovered = boxOf(props.hover);
  const unit = 1 / props.zoom;
  const measuring = drag === "move" || drag === "resize";
  const measure = useMemo(
    () => (measuring && selectedBox ? measurements(selectedBox, boxes, size) : NO_MEASURES),
    [measuring, selectedBox, boxes, size],
  );
  const handles = drag === null && selectedBox && showsHandles(gui, selected);
  return (
    <svg
      className="gui-overlay"
      viewBox={`0 0 ${size[0]} ${size[1]}`}
      preserveAspectRatio="none"
      width={props.width}
      height={props.height}
    >
      {hovered && <Outline box={hovered} className="hover" />}
      {selectedBox && (
        <Outline
          box={selectedBox}
          className={isLockedPath(gui, selectedBox.path) ? "selection locked" : "selection"}
        />
      )}
      {guides.x !== null && (
        <line className="guide" x1={guides.x} x2={guides.x} y1={0} y2={size[1]} />
      )}
      {guides.y !== null && (
        <line className="guide" y1={guides.y} y2={guides.y} x1={0} x2={size[0]} />
      )}
      <Measures list={measure} unit={unit} />
      {drag === "resize" && props.resized && selectedBox && (
        <text
          className="size-label"
          x={boxBounds(selectedBox).x}
          y={boxBounds(selectedBox).y + boxBounds(selectedBox).h + 14 * unit}
          fontSize={11 * unit}
        >
          {`${Math.round(props.resized[0])} × ${Math.round(props.resized[1])}`}
        </text>
      )}
      {handles && <Handles bounds={boxBounds(selectedBox)} unit={unit} />}
    </svg>
  );
});

// The overlay's parts are drawn again only when what they show changes: during a
// layer drag the hover outline and the handles stay, the selection and the gaps follow.
const Outline = memo(function Outline({ box, className }: { box: LayerBox; className: string }) {
  return (
    <polygon className={className} points={box.quad.join(" ")} vectorEffect="non-scaling-stroke" />
  );
});

const NO_MEASURES: Measure[] = [];

const Measures = memo(function Measures({ list, unit }: { list: Measure[]; unit: number }) {
  return list.map((m, i) => (
    <g key={i} className="measure">
      <line
        className={m.toFrame ? "dashed" : undefined}
        x1={m.from[0]}
        y1={m.from[1]}
        x2={m.to[0]}
        y2={m.to[1]}
      />
      {[m.from, m.to].map(([ex, ey], end) => {
        // Ticks of 4 screen pixels across the line at both ends.
        const across = m.from[1] === m.to[1] ? [0, 2 * unit] : [2 * unit, 0];
        return (
          <line
            key={end}
            className="tick"
            x1={ex - (across[0] as number)}
            y1={ey - (across[1] as number)}
            x2={ex + (across[0] as number)}
            y2={ey + (across[1] as number)}
          />
        );
      })}
      <text
        x={(m.from[0] + m.to[0]) / 2 + 3 * unit}
        y={(m.from[1] + m.to[1]) / 2 - 3 * unit}
        fontSize={11 * unit}
      >
        {Math.round(m.length)}
      </text>
    </g>
  ));
});

const Handles = memo(function Handles({ bounds, unit }: { bounds: Rect; unit: number }) {
  return HANDLES.map((handle) => {
    const [hx, hy] = handlePoint(handle, bounds);
    return (
      <rect
        key={handle}
        className="handle"
        data-handle={handle}
        x={hx - (HANDLE_PX / 2) * unit}
        y={hy - (HANDLE_PX / 2) * unit}
        width={HANDLE_PX * unit}
        height={HANDLE_PX * unit}
        style={{ cursor: HANDLE_CURSORS[handle] }}
      />
    );
  });
});
