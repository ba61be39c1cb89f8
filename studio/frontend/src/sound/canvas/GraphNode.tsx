// One block on the canvas: its coloured box, icon and titles, and the handles
// of its ports (plus the hidden ones modulation lines attach to). A canvas has
// hundreds of blocks: each is drawn with as few elements as it needs (the icon
// is its own badge, a title without a subtitle stands alone).
import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import { memo, type CSSProperties } from "react";
import { blockColor, blockIconBitmap, portLabel } from "../catalogue";
import { MAIN_OUTPUT, MOD_HANDLE, type BlockData } from "./items";
import { PORT_STEP, PORT_TOP } from "./cables/route";
import { ZOOM } from "./view";

export type BlockNode = Node<BlockData, "block">;

const IO_TYPES = new Set(["input", "output", "sidechain"]);
const portTop = (index: number) => ({ top: PORT_TOP + PORT_STEP * index });
/** The indent of a block's content beside several labelled inputs. */
const INDENT = 28;
/** The icon's box (`.ov-node-icon`), in px. */
const ICON_BOX = 18;

/** The icons' line colours: the page's ink, and on the graph's ends its second text colour. */
let inks: { plain: string; end: string } | null = null;
function iconInks() {
  if (inks === null) {
    const tokens = getComputedStyle(document.documentElement);
    const token = (name: string) => tokens.getPropertyValue(name).trim() || "black";
    inks = { plain: token("--ink"), end: token("--text-2") };
  }
  return inks;
}

/**
 * The block type's icon on its badge, both drawn by one element (sizes in the
 * stylesheet); the icon as many pixels wide as its box at the largest zoom.
 */
function NodeIcon({ type, end, indented }: { type: string; end: boolean; indented: boolean }) {
  const ink = iconInks();
  const pixels = ICON_BOX * ZOOM.max * (globalThis.devicePixelRatio || 1);
  const style: CSSProperties = {
    backgroundImage: blockIconBitmap(type, end ? ink.end : ink.plain, pixels),
  };
  if (indented) style.marginLeft = INDENT;
  return <span className="ov-node-icon" aria-hidden="true" style={style} />;
}

/**
 * An audio port: inputs on the left, outputs on the right, 22 apart. A block's
 * lone port on its side, which has no label, stands in the block's own grid
 * (class "lone"); labelled ports are placed on the block absolutely.
 */
function PortHandle({
  port,
  side,
  index,
  labelled,
}: {
  port: string;
  side: "in" | "out";
  index: number;
  labelled: boolean;
}) {
  return (
    <Handle
      type={side === "in" ? "target" : "source"}
      position={side === "in" ? Position.Left : Position.Right}
      id={port}
      className={labelled ? "ov-port" : "ov-port lone"}
      style={portTop(index)}
    >
      {labelled && <span className={`port-label ${side}`}>{portLabel(port)}</span>}
    </Handle>
  );
}

function GraphNodeView({ data, selected }: NodeProps<BlockNode>) {
  const io = IO_TYPES.has(data.type);
  const most = Math.max(data.inputs.length, data.outputs.length);
  const style = {
    "--cap": blockColor(data.type),
    ...(most > 1 ? { minHeight: 56 + PORT_STEP * (most - 1) } : {}),
    ...(data.outputs.length > 1 ? { paddingRight: 40 } : {}),
  } as CSSProperties;
  const classes = ["ov-node", io && "io", data.modulator && "modulator", selected && "selected"];
  return (
    <div className={classes.filter(Boolean).join(" ")} style={style} data-type={data.type}>
      {data.modulated && !io && !data.modulator && (
        <Handle
          type="target"
          position={Position.Top}
          id={MOD_HANDLE}
          isConnectable={false}
          className="mod-handle"
        />
      )}
      {data.modulator && (
        <Handle
          type="source"
          position={Position.Bottom}
          id={MOD_HANDLE}
          isConnectable={false}
          className="mod-handle"
        />
      )}
      {data.inputs.map((port, i) => (
        <PortHandle key={port} port={port} side="in" index={i} labelled={data.inputs.length > 1} />
      ))}
      <NodeIcon type={data.type} end={io} indented={data.inputs.length > 1} />
      {data.subtitle === null ? (
        <div className="ov-node-title">{data.title}</div>
      ) : (
        <div className="ov-node-text">
          <div className="ov-node-title">{data.title}</div>
          <div className="ov-node-subtitle">{data.subtitle}</div>
        </div>
      )}
      {data.sendsAudio && data.outputs.length <= 1 && (
        <PortHandle port={MAIN_OUTPUT} side="out" index={0} labelled={false} />
      )}
      {data.outputs.length > 1 &&
        data.outputs.map((port, i) => (
          <PortHandle key={port} port={port} side="out" index={i} labelled />
        ))}
    </div>
  );
}

/**
 * A block draws only from its data and selection: a move or a new measured
 * size, which the canvas component hands it too, leaves its content alone.
 */
export const sameBlock = (a: NodeProps<BlockNode>, b: NodeProps<BlockNode>) =>
  a.id === b.id && a.data === b.data && a.selected === b.selected;

export const GraphNode = memo(GraphNodeView, sameBlock);
