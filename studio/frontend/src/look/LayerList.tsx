// The layers, topmost first, each group followed by its own children; rows
// select, lock, hide, and move by drag and drop (into a group or above a layer).
import {
  memo,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type DragEvent,
  type FocusEvent,
} from "react";
import { useServices, useStudio } from "../frame/context";
import { rowKeys } from "../frame/rowKeys";
import { translate } from "../i18n/language";
import { moveLayerTo } from "../model/gui/edit";
import { findLayer, layerPath, type Layer } from "../model/gui/paths";
import { layerKindLabel } from "../model/gui/templates";
import { controlsOf, deepCopy, isObject, type Control } from "../model/types";
import { LayerIcon } from "./icons";
import { drawnRows, useRowView } from "./rowWindow";

export interface ListRow {
  layer: Layer;
  path: string;
  depth: number;
}

/** All layers, topmost first: top-level from last to first, each group followed by its children. */
export function listRows(layers: unknown): ListRow[] {
  const out: ListRow[] = [];
  const walk = (list: Layer[], prefix: number[]) => {
    for (let i = list.length - 1; i >= 0; i--) {
      const layer = list[i];
      if (!isObject(layer)) continue;
      const indices = [...prefix, i];
      out.push({ layer, path: layerPath(indices), depth: prefix.length });
      if (layer.type === "group" && Array.isArray(layer.children)) walk(layer.children, indices);
    }
  };
  if (Array.isArray(layers)) walk(layers, []);
  return out;
}

export function rowTitle(layer: Layer, controls: readonly Control[]): string {
  if (typeof layer.name === "string" && layer.name !== "") return layer.name;
  const label = translate(layerKindLabel(String(layer.type)));
  if (typeof layer.param === "string") {
    const control = controls.find((c) => c.id === layer.param);
    return `${label} · ${control?.name ?? layer.param}`;
  }
  if (layer.type === "text" && typeof layer.text === "string" && layer.text !== "")
    return `${label} “${layer.text.slice(0, 24)}”`;
  if (typeof layer.src === "string" && layer.src !== "")
    return `${label} · ${layer.src.slice(layer.src.lastIndexOf("/") + 1)}`;
  return label;
}

const isWithin = (path: string, outer: string) =>
  path === outer || path.startsWith(`${outer}.children[`);

type Drop = { path: string; into: boolean } | null;

interface RowHandlers {
  select: (path: string) => void;
  toggle: (path: string, key: "visible" | "locked") => void;
  /** Moves the focus `step` rows down (up when negative) from the row of `path`. */
  step: (path: string, step: number) => void;
  dragStart: (path: string) => void;
  dragOver: (event: DragEvent, path: string, group: boolean) => void;
  drop: (event: DragEvent) => void;
}

// A row is drawn again only when its own layer, place, title or marks change.
const Row = memo(function Row(props: {
  layer: Layer;
  path: string;
  depth: number;
  /** Its place in the whole list, from 1, of `count` rows. */
  place: number;
  count: number;
  title: string;
  selected: boolean;
  drop: "into" | "above" | null;
  on: RowHandlers;
}) {
  const { layer, path, title, on } = props;
  const hidden = layer.visible === false;
  const locked = layer.locked === true;
  return (
    <li
      className={[
        "layer-row",
        props.selected && "selected",
        hidden && "hidden",
        props.drop && `drop-${props.drop}`,
      ]
        .filter(Boolean)
        .join(" ")}
      style={{ paddingLeft: 6 + props.depth * 14 }}
      role="option"
      aria-selected={props.selected}
      aria-posinset={props.place}
      aria-setsize={props.count}
      tabIndex={0}
      onKeyDown={(event) => {
        // The next row may not be drawn yet: the list draws it, then moves the focus.
        const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
        if (step === 0 || event.target !== event.currentTarget)
          return rowKeys(event, () => on.select(path));
        event.preventDefault();
        on.step(path, step);
      }}
      draggable
      data-path={path}
      onClick={() => on.select(path)}
      onDragStart={(event) => {
        event.dataTransfer.setData("text/plain", path);
        on.dragStart(path);
      }}
      onDragOver={(event) => on.dragOver(event, path, layer.type === "group")}
      onDrop={on.drop}
    >
      <LayerIcon kind={String(layer.type)} />
      <span className="layer-title">{title}</span>
      <button
        className="ghost icon"
        title={translate(locked ? "Unlock" : "Lock")}
        onClick={(event) => {
          event.stopPropagation();
          on.toggle(path, "locked");
        }}
      >
        <svg
          viewBox="0 0 16 16"
          width="13"
          height="13"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.5"
          aria-hidden="true"
        >
          <rect x="3" y="7" width="10" height="7" rx="1.5" />
          <path d={locked ? "M5 7V5a3 3 0 0 1 6 0v2" : "M5 7V5a3 3 0 0 1 6 0"} />
        </svg>
      </button>
      <button
        className="ghost icon"
        title={translate(hidden ? "Show" : "Hide")}
        onClick={(event) => {
          event.stopPropagation();
          on.toggle(path, "visible");
        }}
      >
        {hidden ? "◌" : "◉"}
      </button>
    </li>
  );
});

// Drawn again for its own store fields only: not for each answer of the stage.
export const LayerList = memo(function LayerList() {
  const { store } = useServices();
  const layers = useStudio((s) => (isObject(s.project?.gui) ? s.project.gui.layers : undefined));
  const parameters = useStudio((s) => s.project?.parameters);
  const selected = useStudio((s) => s.selectedLayer);
  const [drop, setDrop] = useState<Drop>(null);
  const dragged = useRef<string | null>(null);
  const dropRef = useRef<Drop>(null);
  dropRef.current = drop;
  // Rows drawn whether in view or not: the dragged one (its drag ends on it) and the focused one.
  const [dragging, setDragging] = useState<string | null>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const all = listRows(layers);
  const allRef = useRef(all);
  allRef.current = all;
  const focusNext = useRef<string | null>(null);
  const endDrag = () => {
    dragged.current = null;
    setDragging(null);
    setDrop(null);
  };
  const on = useMemo<RowHandlers>(
    () => ({
      select: (path) => store.getState().selectLayer(path),
      toggle: (path, key) =>
        store.getState().edit(
          (draft) => {
            const layer = findLayer(draft.gui, path);
            if (!layer) return;
            if (key === "visible") {
              if (layer.visible === false) delete layer.visible;
              else layer.visible = false;
            } else if (layer.locked === true) delete layer.locked;
            else layer.locked = true;
          },
          { live: true },
        ),
      step: (path, step) => {
        const rows = allRef.current;
        const next = rows[rows.findIndex((row) => row.path === path) + step];
        if (!next) return;
        focusNext.current = next.path;
        setFocused(next.path);
      },
      dragStart: (path) => {
        dragged.current = path;
        setDragging(path);
      },
      dragOver: (event, path, group) => {
        const from = dragged.current;
        if (from === null || isWithin(path, from)) return;
        event.preventDefault();
        const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
        const into = group && event.clientY - box.top > box.height * 0.3;
        const now = dropRef.current;
        if (now?.path !== path || now.into !== into) setDrop({ path, into });
      },
      drop: (event) => {
        event.preventDefault();
        const from = dragged.current;
        const target = dropRef.current;
        endDrag();
        if (from === null || target === null) return;
        const gui = store.getState().project?.gui;
        // A drop the move refuses (onto its own child, into a layer that is no group) changes nothing.
        if (
          !isObject(gui) ||
          moveLayerTo(deepCopy(gui), from, target.path, target.into) === undefined
        )
          return;
        let moved: string | undefined;
        store
          .getState()
          .edit((draft) => void (moved = moveLayerTo(draft.gui, from, target.path, target.into)), {
            live: true,
          });
        store.getState().selectLayer(moved ?? null);
      },
    }),
    [store],
  );
  const rowElement = (path: string | null) =>
    [...(list.current?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])].find(
      (row) => row.dataset.path === path,
    );
  // The row that arrow keys moved to gets the focus once it is drawn.
  useLayoutEffect(() => {
    if (focusNext.current === null) return;
    rowElement(focusNext.current)?.focus();
    focusNext.current = null;
  });
  // A layer selected anywhere (on the stage too) shows its row.
  useLayoutEffect(() => {
    rowElement(selected)?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);
  // A long list draws the rows in view of its column, and the ones it keeps.
  const view = useRowView(list, all.length);
  const placeOf = (path: string | null) => all.findIndex((row) => row.path === path);
  const drawn = drawnRows(view, all.length, [
    placeOf(selected),
    placeOf(focused),
    placeOf(dragging),
  ]);
  const controls = controlsOf({ parameters });
  if (all.length === 0)
    return <p className="hint">{translate("Add a background, images, knobs and text above.")}</p>;
  return (
    <ul
      ref={list}
      className="layer-list"
      role="listbox"
      aria-label={translate("Layers")}
      onDragEnd={endDrag}
      onFocus={(event: FocusEvent<HTMLUListElement>) =>
        setFocused(
          (event.target as HTMLElement).closest<HTMLElement>('[role="option"]')?.dataset.path ??
            null,
        )
      }
      onBlur={(event: FocusEvent<HTMLUListElement>) => {
        if (!event.currentTarget.contains(event.relatedTarget)) setFocused(null);
      }}
    >
      {drawn.map((item) => {
        if ("gap" in item)
          return (
            <li
              key={`gap-${item.gap}`}
              className="layer-gap"
              role="none"
              aria-hidden="true"
              style={{ height: item.rows * view.pitch }}
            />
          );
        const row = all[item.row] as ListRow;
        return (
          <Row
            key={row.path}
            layer={row.layer}
            path={row.path}
            depth={row.depth}
            place={item.row + 1}
            count={all.length}
            title={rowTitle(row.layer, controls)}
            selected={row.path === selected}
            drop={drop?.path === row.path ? (drop.into ? "into" : "above") : null}
            on={on}
          />
        );
      })}
    </ul>
  );
});
