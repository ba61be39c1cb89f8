// The graph canvas: blocks, cables and modulation lines on the node-graph
// component, with connecting, reconnecting, dropping blocks on cables,
// deleting, and the drag that stores a block's place. While a block is
// dragged, its element and lines move by hand (see drag.ts): neither this
// component nor the canvas component's store change until the drop. A cover
// over the canvas takes the pointer while a block is dragged, so that the
// browser finds what is under the pointer at once on every move instead of
// testing every block, handle and cable of the canvas (none of them answers
// the pointer during a drag: the drop target is found from the cables' routes).
import {
  Background,
  BackgroundVariant,
  Controls,
  ReactFlow,
  useStoreApi,
  useUpdateNodeInternals,
  type Connection,
  type Edge,
  type EdgeChange,
  type IsValidConnection,
  type NodeChange,
  type Viewport,
} from "@xyflow/react";
import {
  startTransition,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
} from "react";
import { useStore } from "zustand";
import { useServices, useStudio } from "../../frame/context";
import { canonicalConnection } from "../../model/connection";
import { connectionsOf, type Project } from "../../model/types";
import { deleteSelection, insertOnCable, wouldLoop } from "../graph";
import { CableEdge } from "./cables/CableEdge";
import { CanvasContext, createCableMarks } from "./cables/context";
import { ModulationLine } from "./cables/ModulationLine";
import { useEndsNearPointer } from "./cables/nearEnds";
import { GraphNode, type BlockNode } from "./GraphNode";
import { createDragShifts, dragFrame, type DragFrame } from "./drag";
import { connectionText } from "./items";
import { BLOCK_SIZE, cableUnderBlock, type Point } from "./cables/route";
import type { CanvasItems, Size } from "./sizes";
import { useCanvasItems } from "./useCanvasItems";
import { useHasPlayed } from "./hasPlayed";
import { useKnownSizesKept } from "./knownSizes";
import { usePanToAdded } from "./panToAdded";
import { FIT_VIEW, fittedView, ZOOM } from "./view";

const nodeTypes = { block: GraphNode };
const edgeTypes = { cable: CableEdge, smoothstep: ModulationLine };
const GRID: [number, number] = [22, 22];
const DELETE_KEYS = ["Backspace", "Delete"];
const NOT_DROPPED = new Set(["input", "output", "sidechain"]);
const PRO_OPTIONS = { hideAttribution: true };

const isCable = (edge: Edge) => edge.type === "cable";

export function GraphCanvas({ snap, project }: { snap: boolean; project: Project }) {
  const { store } = useServices();
  const modules = useStudio((s) => s.modules);
  const selectedNode = useStudio((s) => s.selectedNode);
  const flow = useStoreApi<BlockNode, Edge>();
  const [measured, setMeasured] = useState<ReadonlyMap<string, Size>>(new Map());
  // Blocks being dragged and where they are; the drag's last frame with the items it was made from.
  const dragged = useRef(new Map<string, Point>());
  const frame = useRef<{ items: CanvasItems; frame: DragFrame } | null>(null);
  const elements = useRef(new Map<string, HTMLElement>());
  const cover = useRef<HTMLDivElement>(null);
  const [selectedEdges, setSelectedEdges] = useState<ReadonlySet<string>>(new Set());
  const [marks] = useState(createCableMarks);
  const [shifts] = useState(createDragShifts);
  const setDropTarget = useCallback(
    (id: string | null) => {
      if (marks.getState().dropTarget !== id) marks.setState({ dropTarget: id });
    },
    [marks],
  );
  const reconnecting = useRef<{ edge: string; done: boolean } | null>(null);
  const [picked, setPicked] = useState<string | null>(null);
  const near = useStore(marks, (s) => s.near);
  const dots = useHasPlayed();
  const holder = useRef<HTMLDivElement>(null);
  // The view of the first draw, fitted before it (undefined until the canvas's size is known,
  // null when the canvas component fits the graph once it has measured the blocks).
  const [firstView, setFirstView] = useState<Viewport | null | undefined>(undefined);
  // The first frame draws the blocks and cables in view; the rest follow in the background
  // once it is shown, so that a large graph shows at once and every block is still there
  // to tab to and to find.
  const [allDrawn, setAllDrawn] = useState(false);
  useEffect(() => {
    if (!firstView) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => startTransition(() => setAllDrawn(true)));
    });
    return () => cancelAnimationFrame(frame);
  }, [firstView]);

  useKnownSizesKept();
  const items = useCanvasItems(project, modules, selectedNode, selectedEdges, measured);
  usePanToAdded(items.positions, items.sizes, selectedNode);
  const latest = useRef(items);
  latest.current = items;

  // A cable's ends can be picked up while the pointer is over one of them, or the cable is
  // selected or being reconnected: only then does the canvas component draw the circles around
  // its ends that take the pointer. Hovering a cable adds none: every new list of cables makes
  // the canvas component index all of them again, and the pointer crosses many cables on its
  // way; the ends of the hovered cable are reached through the ends near the pointer.
  const edges = useMemo(() => {
    const reachable = new Set([...selectedEdges, ...near]);
    if (picked !== null) reachable.add(picked);
    if (reachable.size === 0) return items.edges;
    return items.edges.map((edge) =>
      isCable(edge) && reachable.has(edge.id) ? { ...edge, reconnectable: true } : edge,
    );
  }, [items.edges, selectedEdges, near, picked]);
  const canvas = useRef<HTMLDivElement>(null);
  const pointerBusy = useCallback(
    () => dragged.current.size > 0 || reconnecting.current !== null,
    [],
  );
  useEndsNearPointer(canvas, firstView !== undefined, marks, pointerBusy);

  // A block gains or loses the handle a modulation line attaches to with its first or last
  // line: the canvas component measures its handles again (it measures a block's handles
  // only when the block's size changes).
  const updateInternals = useUpdateNodeInternals();
  const modulatedBefore = useRef<ReadonlySet<string> | null>(null);
  useEffect(() => {
    const now = new Set(items.nodes.filter((node) => node.data.modulated).map((node) => node.id));
    const before = modulatedBefore.current;
    modulatedBefore.current = now;
    if (before === null) return;
    const changed = [...now, ...before].filter((id) => now.has(id) !== before.has(id));
    if (changed.length > 0) updateInternals(changed);
  }, [items.nodes, updateInternals]);

  /** Moves a dragged block's element by the way it went from where it is drawn; none puts it back. */
  const placeDragged = useCallback(
    (id: string, at: Point | null) => {
      let element = elements.current.get(id);
      if (!element) {
        const all = flow.getState().domNode?.querySelectorAll<HTMLElement>(".react-flow__node");
        element = [...(all ?? [])].find((e) => e.dataset.id === id);
        if (!element) return;
        elements.current.set(id, element);
      }
      const drawn = latest.current.positions.get(id);
      element.style.translate = at && drawn ? `${at.x - drawn.x}px ${at.y - drawn.y}px` : "";
    },
    [flow],
  );

  /** Draws the dragged blocks where they are, with the lines they move and the lanes they change. */
  const drawDrag = useCallback(
    (moved: readonly string[]) => {
      const base = latest.current;
      const previous = frame.current?.items === base ? frame.current.frame : null;
      const next = dragFrame(base, dragged.current, base.sizes, previous);
      frame.current = { items: base, frame: next };
      for (const id of moved) placeDragged(id, dragged.current.get(id) ?? null);
      shifts.setState({ lines: next.lines });
    },
    [placeDragged, shifts],
  );

  const onNodeDragStart = useCallback(() => {
    if (cover.current) cover.current.hidden = false;
  }, []);

  /** Ends a drag: the blocks' elements and lines go back to what the canvas draws. */
  const endDrag = useCallback(() => {
    if (cover.current) cover.current.hidden = true;
    for (const id of dragged.current.keys()) placeDragged(id, null);
    dragged.current.clear();
    elements.current.clear();
    frame.current = null;
    shifts.setState({ lines: new Map() });
  }, [placeDragged, shifts]);

  const typeOf = useCallback(
    (id: string): string | undefined =>
      store.getState().project?.graph?.nodes?.find((node: { id: string }) => node?.id === id)?.type,
    [store],
  );

  const onNodesChange = useCallback(
    (changes: NodeChange<BlockNode>[]) => {
      const resized: [string, Size][] = [];
      const moved: string[] = [];
      for (const change of changes) {
        if (change.type === "dimensions" && change.dimensions)
          resized.push([change.id, change.dimensions]);
        else if (change.type === "position" && change.position && change.dragging) {
          dragged.current.set(change.id, change.position);
          moved.push(change.id);
        }
      }
      if (resized.length > 0)
        setMeasured((old) => {
          const changed = resized.filter(([id, size]) => {
            const was = old.get(id);
            return !was || was.width !== size.width || was.height !== size.height;
          });
          return changed.length === 0 ? old : new Map([...old, ...changed]);
        });
      if (moved.length > 0) drawDrag(moved);
    },
    [drawDrag],
  );

  const onEdgesChange = useCallback((changes: EdgeChange[]) => {
    const picks = changes.filter((c) => c.type === "select");
    if (picks.length === 0) return;
    setSelectedEdges((old) => {
      const next = new Set(old);
      for (const change of picks)
        if (change.type === "select") {
          if (change.selected) next.add(change.id);
          else next.delete(change.id);
        }
      return next;
    });
  }, []);

  const isValidConnection: IsValidConnection = useCallback(
    (c) => {
      const project = store.getState().project;
      if (project === null || !typeOf(c.source) || !typeOf(c.target)) return false;
      const picked = reconnecting.current?.edge;
      const graph =
        picked === undefined
          ? project
          : {
              ...project,
              graph: {
                ...project.graph,
                connections: connectionsOf(project).filter(
                  (entry) => canonicalConnection(entry) !== picked,
                ),
              },
            };
      return !wouldLoop(graph, c.source, c.target);
    },
    [store, typeOf],
  );

  const onConnect = useCallback(
    (c: Connection) => {
      const text = connectionText(c, typeOf, store.getState().modules);
      const existing = store.getState().project?.graph?.connections ?? [];
      if (existing.some((t: unknown) => canonicalConnection(t) === text)) return;
      store.getState().edit((project) => {
        project.graph.connections = [...(project.graph.connections ?? []), text];
      });
    },
    [store, typeOf],
  );

  const onReconnect = useCallback(
    (old: Edge, c: Connection) => {
      if (reconnecting.current) reconnecting.current.done = true;
      const text = connectionText(c, typeOf, store.getState().modules);
      store.getState().edit((project) => {
        const kept = connectionsOf(project).filter((t) => canonicalConnection(t) !== old.id);
        if (!kept.some((t) => canonicalConnection(t) === text)) kept.push(text);
        project.graph.connections = kept;
      });
    },
    [store, typeOf],
  );

  const onReconnectEnd = useCallback(
    (_event: unknown, edge: Edge) => {
      const picked = reconnecting.current;
      reconnecting.current = null;
      setPicked(null);
      if (picked?.done) return;
      store.getState().edit((project) => {
        project.graph.connections = connectionsOf(project).filter(
          (t) => canonicalConnection(t) !== edge.id,
        );
      });
    },
    [store],
  );

  const onDelete = useCallback(
    ({ nodes, edges }: { nodes: BlockNode[]; edges: Edge[] }) => {
      const cables = edges.filter(isCable).map((edge) => edge.id);
      const blocks = nodes.map((node) => node.id);
      if (cables.length === 0 && blocks.length === 0) return;
      store.getState().edit((project) => {
        deleteSelection(project, cables, blocks, store.getState().modules);
      });
      store.getState().selectNode(null);
      setSelectedEdges(new Set());
    },
    [store],
  );

  const dropCable = useCallback((node: BlockNode, at: Point): string | null => {
    if (NOT_DROPPED.has(node.data.type) || node.data.modulator) return null;
    const size = latest.current.sizes.get(node.id) ?? node.measured ?? {};
    const centre = {
      x: at.x + (size.width ?? BLOCK_SIZE.width) / 2,
      y: at.y + (size.height ?? BLOCK_SIZE.height) / 2,
    };
    const drag = frame.current?.items === latest.current ? frame.current.frame : null;
    return cableUnderBlock(node.id, centre, (drag ?? latest.current).placed);
  }, []);

  const onNodeDrag = useCallback(
    (_event: unknown, node: BlockNode) => setDropTarget(dropCable(node, node.position)),
    [dropCable, setDropTarget],
  );

  const onNodeDragStop = useCallback(
    (_event: unknown, node: BlockNode) => {
      const at: [number, number] = [Math.round(node.position.x), Math.round(node.position.y)];
      const target = dropCable(node, node.position);
      // The drag is over for every block it moved; only the one under the pointer is stored.
      // The hand-made moves are undone in this task and the stored place drawn before the
      // next frame, so nothing jumps between the two.
      endDrag();
      const place = (project: Project) => {
        if (typeof project.editor !== "object" || project.editor === null) project.editor = {};
        if (typeof project.editor.positions !== "object" || project.editor.positions === null)
          project.editor.positions = {};
        project.editor.positions[node.id] = at;
      };
      if (target !== null) {
        store.getState().edit((project) => {
          place(project);
          insertOnCable(project, node.id, target);
        });
        store.getState().selectNode(node.id);
      } else {
        store.getState().edit(place, { live: true, coalesce: `move:${node.id}` });
      }
      setDropTarget(null);
    },
    [dropCable, endDrag, setDropTarget, store],
  );

  const onReconnectStart = useCallback((_event: unknown, edge: Edge) => {
    reconnecting.current = { edge: edge.id, done: false };
    setPicked(edge.id);
  }, []);
  const onEdgeMouseEnter = useCallback(
    (_event: unknown, edge: Edge) => {
      // A block dragged over cables hovers none of them.
      if (isCable(edge) && dragged.current.size === 0) marks.setState({ hovered: edge.id });
    },
    [marks],
  );
  const onEdgeMouseLeave = useCallback(
    (_event: unknown, edge: Edge) => {
      if (marks.getState().hovered === edge.id) marks.setState({ hovered: null });
    },
    [marks],
  );
  const onNodeClick = useCallback(
    (_event: unknown, node: BlockNode) => {
      store.getState().selectNode(node.id);
      setSelectedEdges(new Set());
    },
    [store],
  );
  const onNodeDoubleClick = useCallback(
    (_event: unknown, node: BlockNode) => {
      if (node.data.type === "synth") store.getState().openSynthEditor(node.id);
    },
    [store],
  );
  // A block that has the keyboard's focus is selected with Enter or Space, as a click does.
  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLDivElement>) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      const target = event.target as HTMLElement;
      if (!target.classList.contains("react-flow__node")) return;
      const id = target.getAttribute("data-id");
      if (id === null) return;
      store.getState().selectNode(id);
      setSelectedEdges(new Set());
    },
    [store],
  );
  const onEdgeClick = useCallback(() => store.getState().selectNode(null), [store]);
  const onPaneClick = useCallback(() => {
    store.getState().selectNode(null);
    setSelectedEdges(new Set());
  }, [store]);

  const shared = useMemo(() => ({ snap, dots, marks, shifts }), [snap, dots, marks, shifts]);

  // Before the canvas component is drawn: the canvas's size, and with it the fitted view the
  // component starts from, so that it draws only what is in that view at first.
  useLayoutEffect(() => {
    if (firstView !== undefined) return;
    const width = holder.current?.offsetWidth ?? 0;
    const height = holder.current?.offsetHeight ?? 0;
    const view = fittedView(latest.current.nodes, width, height);
    if (view) flow.setState({ width, height, transform: [view.x, view.y, view.zoom] });
    setFirstView(view);
  }, [firstView, flow]);
  if (firstView === undefined) return <div ref={holder} className="canvas-holder" />;

  return (
    <CanvasContext.Provider value={shared}>
      <ReactFlow<BlockNode, Edge>
        ref={canvas}
        nodes={items.nodes}
        edges={edges}
        nodeTypes={nodeTypes}
        edgeTypes={edgeTypes}
        onNodesChange={onNodesChange}
        onEdgesChange={onEdgesChange}
        onConnect={onConnect}
        isValidConnection={isValidConnection}
        onReconnectStart={onReconnectStart}
        onReconnect={onReconnect}
        onReconnectEnd={onReconnectEnd}
        onDelete={onDelete}
        onNodeClick={onNodeClick}
        onKeyDown={onKeyDown}
        onNodeDoubleClick={onNodeDoubleClick}
        onEdgeClick={onEdgeClick}
        onEdgeMouseEnter={onEdgeMouseEnter}
        onEdgeMouseLeave={onEdgeMouseLeave}
        onPaneClick={onPaneClick}
        onNodeDragStart={onNodeDragStart}
        onNodeDrag={onNodeDrag}
        onNodeDragStop={onNodeDragStop}
        snapToGrid={snap}
        snapGrid={GRID}
        fitView={firstView === null}
        fitViewOptions={FIT_VIEW}
        {...(firstView ? { defaultViewport: firstView } : {})}
        minZoom={ZOOM.min}
        maxZoom={ZOOM.max}
        reconnectRadius={24}
        edgesReconnectable={false}
        onlyRenderVisibleElements={firstView !== null && !allDrawn}
        deleteKeyCode={DELETE_KEYS}
        multiSelectionKeyCode={null}
        proOptions={PRO_OPTIONS}
        colorMode="dark"
      >
        <Background variant={BackgroundVariant.Dots} gap={22} size={1.4} color="#29333a" />
        <Controls showInteractive={false} />
        <div ref={cover} className="drag-cover" aria-hidden="true" hidden />
      </ReactFlow>
    </CanvasContext.Provider>
  );
}
