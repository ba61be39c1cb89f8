// The canvas's blocks and cables, rebuilt from the project but reusing every
// item whose drawn content did not change, so an edit that touches one block
// (or none, such as a knob elsewhere) hands the canvas the same objects. A
// block's measured size is read when its item is built but rebuilds nothing
// itself: the canvas component already holds it.
import type { Edge } from "@xyflow/react";
import { useMemo, useRef } from "react";
import { catalogueEntry } from "../../model/catalogue";
import { formatConnection, parseConnection, type Connection } from "../../model/connection";
import {
  connectionsOf,
  isObject,
  nodesOf,
  type Json,
  type ModuleDescriptor,
  type Project,
} from "../../model/types";
import type { CableEdgeType } from "./cables/CableEdge";
import type { BlockNode } from "./GraphNode";
import {
  blockData,
  cableColor,
  cableHandles,
  hiddenBlocks,
  MOD_HANDLE,
  modulationLines,
  storedBend,
  storedPosition,
} from "./items";
import { plainBlockBox, titleWidth } from "./blockBox";
import type { CanvasItems, Size } from "./sizes";
import { layCables, placeEnds } from "./cables/placing";
import { BLOCK_SIZE, type Point } from "./cables/route";

interface StoredLink {
  link: Connection;
  text: string;
}

const storedLink = (entry: unknown): StoredLink => {
  const link = parseConnection(entry);
  return { link, text: formatConnection(link) };
};

interface Cached<T> {
  key: string;
  item: T;
}

const MOD_STYLE = {
  stroke: "#f0abfc",
  strokeDasharray: "5 5",
  strokeWidth: 1.6,
  opacity: 0.75,
};

/** What a block on the canvas shows of its node: its id, type, label and kind. */
function sameBlock(a: Json, b: Json): boolean {
  if (a === b) return true;
  const kind = (n: Json) => (isObject(n?.params) ? n.params.kind : undefined);
  return a?.id === b?.id && a?.type === b?.type && a?.label === b?.label && kind(a) === kind(b);
}

/**
 * Whether two versions of a project draw the same canvas: the parts the
 * items below read are the same (a knob turned in the inspector changes none).
 */
export function sameCanvas(a: Project, b: Project): boolean {
  if (a === b) return true;
  if (
    a.graph?.connections !== b.graph?.connections ||
    a.editor?.positions !== b.editor?.positions ||
    a.editor?.cables !== b.editor?.cables ||
    a.editor?.kind !== b.editor?.kind ||
    a.modulations !== b.modulations ||
    a.parameters !== b.parameters
  )
    return false;
  const [x, y] = [nodesOf(a), nodesOf(b)];
  return x.length === y.length && x.every((node, i) => sameBlock(node, y[i]));
}

/**
 * `measured` holds the blocks' measured sizes (a new map when one changes: the
 * cables' port points follow it).
 */
export function useCanvasItems(
  project: Project,
  descriptors: readonly ModuleDescriptor[],
  selectedNode: string | null,
  selectedEdges: ReadonlySet<string>,
  measured: ReadonlyMap<string, Size>,
): CanvasItems {
  const blockCache = useRef(new Map<string, Cached<BlockNode>>());
  const dataCache = useRef(new Map<string, Cached<ReturnType<typeof blockData>>>());
  const edgeCache = useRef(new Map<string, Cached<Edge>>());
  const lastNodes = useRef<BlockNode[]>([]);
  const lastEdges = useRef<Edge[]>([]);
  // Each stored cable (text or object) with its parsed ends and its canonical text, the cable's id.
  const links = useRef(new Map<unknown, StoredLink>());
  const sizes = useRef(measured);
  sizes.current = measured;
  const lastDescriptors = useRef(descriptors);
  if (lastDescriptors.current !== descriptors) {
    lastDescriptors.current = descriptors;
    blockCache.current.clear();
    dataCache.current.clear();
    edgeCache.current.clear();
  }
  const graphNodes = project.graph?.nodes;
  const connections = project.graph?.connections;
  const positionsStored = project.editor?.positions;
  const cables = project.editor?.cables;
  const modulations = project.modulations;
  const parameters = project.parameters;

  const blocks = useMemo(() => {
    const hidden = hiddenBlocks(project, descriptors);
    const lines = modulationLines(project);
    const modulated = new Set(lines.map((line) => line.target));
    const positions = new Map<string, Point>();
    const known = new Map<string, Size>();
    const nextBlocks = new Map<string, Cached<BlockNode>>();
    const nextData = new Map<string, Cached<ReturnType<typeof blockData>>>();
    const nodes: BlockNode[] = [];
    for (const node of nodesOf(project) as Json[]) {
      const id = String(node?.id);
      if (hidden.has(id)) continue;
      const kind = isObject(node?.params) ? node.params.kind : undefined;
      const dataKey = `${node?.type}|${node?.label ?? ""}|${kind ?? ""}|${modulated.has(id)}`;
      const oldData = dataCache.current.get(id);
      const data =
        oldData?.key === dataKey ? oldData.item : blockData(node, descriptors, modulated.has(id));
      nextData.set(id, { key: dataKey, item: data });
      const at = storedPosition(project, id);
      positions.set(id, at);
      const selected = id === selectedNode;
      const key = `${at.x},${at.y}|${selected}`;
      const old = blockCache.current.get(id);
      let item: BlockNode;
      if (old && old.key === key && old.item.data === data) item = old.item;
      else {
        // The size goes along so that the canvas keeps the block drawn when it takes the new
        // item; a plain block's size and handles go along from the start, so that the canvas
        // draws it and its cables without measuring it first.
        const size = sizes.current.get(id);
        const box = size ? null : plainBlockBox(data, titleWidth, globalThis.devicePixelRatio || 1);
        item = {
          id,
          type: "block",
          position: at,
          data,
          selected,
          deletable: node?.type !== "input" && node?.type !== "output",
          ...(size ? { measured: size } : {}),
          ...(box ?? {}),
        } satisfies BlockNode;
      }
      if (item.measured?.width !== undefined && item.measured.height !== undefined)
        known.set(id, { width: item.measured.width, height: item.measured.height });
      nextBlocks.set(id, { key, item });
      nodes.push(item);
    }
    blockCache.current = nextBlocks;
    dataCache.current = nextData;
    // As with the cables: the same list when no block changed (a knob turned in the inspector).
    const old = lastNodes.current;
    const same = old.length === nodes.length && nodes.every((node, i) => node === old[i]);
    if (!same) lastNodes.current = nodes;
    return { nodes: same ? old : nodes, positions, known, lines };
    // The project's parts the blocks read, not the whole project.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    graphNodes,
    connections,
    positionsStored,
    modulations,
    parameters,
    descriptors,
    selectedNode,
  ]);

  const wires = useMemo(() => {
    const types = new Map<string, string>(
      nodesOf(project).map((n) => [String(n?.id), String(n?.type)]),
    );
    const typeLookup = (id: string) => types.get(id);
    const portIndex = (id: string, side: "in" | "out", port: string | undefined) => {
      const descriptor = catalogueEntry(descriptors, types.get(id) ?? "");
      const list = side === "out" ? (descriptor?.outputs ?? []) : (descriptor?.inputs ?? ["in"]);
      return port ? Math.max(0, list.indexOf(port)) : 0;
    };
    const at = (id: string) => blocks.positions.get(id) ?? { x: 0, y: 0 };
    const width = (id: string) => measured.get(id)?.width ?? blocks.known.get(id)?.width;
    const parsed = new Map<unknown, StoredLink>();
    const geometry = connectionsOf(project).map((entry) => {
      const stored = links.current.get(entry) ?? storedLink(entry);
      parsed.set(entry, stored);
      const { link, text } = stored;
      const ends = {
        id: text,
        from: link.from,
        to: link.to,
        out: portIndex(link.from, "out", link.fromPort),
        in: portIndex(link.to, "in", link.port),
        bend: storedBend(project, text),
      };
      return { link, cable: placeEnds(ends, at, width) };
    });
    const placing = geometry.map((g) => g.cable);
    const { lanes, placed } = layCables(placing);
    const nextEdges = new Map<string, Cached<Edge>>();
    const edges: Edge[] = [];
    for (const { link, cable } of geometry) {
      const lane = lanes.get(cable.id) ?? 0;
      const handles = cableHandles(link, typeLookup, descriptors);
      const color = cableColor(types.get(link.from));
      const selected = selectedEdges.has(cable.id);
      const key = `${color}|${JSON.stringify(cable.bend)}|${lane}|${selected}|${handles.sourceHandle}|${handles.targetHandle}`;
      const old = edgeCache.current.get(cable.id);
      const item =
        old && old.key === key
          ? old.item
          : ({
              id: cable.id,
              type: "cable",
              className: "ov-edge",
              source: link.from,
              target: link.to,
              ...handles,
              selected,
              data: { color, bend: cable.bend, lane },
            } satisfies CableEdgeType);
      nextEdges.set(cable.id, { key, item });
      edges.push(item);
    }
    for (const line of blocks.lines) {
      const old = edgeCache.current.get(line.id);
      const item =
        old?.item ??
        ({
          id: line.id,
          source: line.source,
          sourceHandle: MOD_HANDLE,
          target: line.target,
          targetHandle: MOD_HANDLE,
          type: "smoothstep",
          pathOptions: { borderRadius: 10 },
          className: "mod-line",
          style: MOD_STYLE,
          selectable: false,
          deletable: false,
          reconnectable: false,
          focusable: false,
        } as Edge);
      nextEdges.set(line.id, { key: "", item });
      edges.push(item);
    }
    edgeCache.current = nextEdges;
    links.current = parsed;
    // The canvas re-reads every cable when it gets a new list: it keeps the old one when no cable changed.
    const old = lastEdges.current;
    const same = old.length === edges.length && edges.every((edge, i) => edge === old[i]);
    if (!same) lastEdges.current = edges;
    const sizes = blocks.known.size === 0 ? measured : new Map([...blocks.known, ...measured]);
    return { edges: same ? old : edges, placed, cables: placing, sizes };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [blocks, connections, cables, modulations, parameters, descriptors, selectedEdges, measured]);

  return {
    nodes: blocks.nodes,
    edges: wires.edges,
    placed: wires.placed,
    cables: wires.cables,
    positions: blocks.positions,
    sizes: wires.sizes,
  };
}

export { BLOCK_SIZE };
