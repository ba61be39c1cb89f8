// The font field of a text layer: the built-in font, the project's fonts and
// the public catalogue, each previewed on the canvas while browsing (through
// the preview renderer only); Keep stores the choice in one edit, Escape
// leaves the project as it was.
import { useEffect, useRef, useState } from "react";
import { useServices } from "../../frame/context";
import { translate } from "../../i18n/language";
import { findLayer } from "../../model/gui/paths";
import { deepCopy, isObject, type Json } from "../../model/types";
import { useLook } from "../context";
import {
  FONT_CATEGORIES,
  fontRows,
  readFamilies,
  ROW_HEIGHT,
  ROWS_ABOVE,
  ROWS_DRAWN,
  rowOfValue,
  styleSheetUrl,
  variantFor,
  variantLabel,
  type Family,
  type Row,
} from "./fontModel";

/** The catalogue, asked once while the page runs. */
export const fontCatalogueCache: { families: Family[] | null } = { families: null };
/** The font service the style sheets come from: the back end's, which its content policy allows. */
export const fontServiceCache: { base: string | null } = { base: null };
const sheetsAdded = new Set<string>();

function addStyleSheet(family: string, base: string) {
  if (sheetsAdded.has(family) || typeof document === "undefined") return;
  sheetsAdded.add(family);
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = styleSheetUrl(family, base);
  document.head.appendChild(link);
}

interface Browse {
  fonts: Record<string, Json> | null;
  font: string | null;
  projectFonts: string[];
  applied: Row | null;
  variant: string;
}

const displayFamily = (value: string | null) =>
  value === null ? undefined : `"${value.replace(/ italic$/, "").replace(/ \d+$/, "")}", system-ui`;

export function FontPicker({ path, value }: { path: string; value: string | null }) {
  const { store, api } = useServices();
  const look = useLook();
  const [open, setOpen] = useState(false);
  const [families, setFamilies] = useState<Family[] | null>(fontCatalogueCache.families);
  const [sheetBase, setSheetBase] = useState<string | null>(fontServiceCache.base);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [downloading, setDownloading] = useState(false);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [variant, setVariant] = useState("400");
  const [scroll, setScroll] = useState(0);
  const browse = useRef<Browse | null>(null);
  const counter = useRef(0);
  const placed = useRef(false);
  const list = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLDivElement>(null);

  const rows = browse.current
    ? fontRows(families ?? [], browse.current.projectFonts, search, category)
    : [];

  const preview = (row: Row, chosenVariant: string) => {
    const state = browse.current;
    if (!state) return;
    state.applied = row;
    state.variant = chosenVariant;
    const request = ++counter.current;
    if (row.kind === "default") {
      look?.setFontPreview({ path, font: null, cached: null });
      setDownloading(false);
      return;
    }
    if (row.kind === "project") {
      look?.setFontPreview({ path, font: row.name, cached: null });
      setDownloading(false);
      return;
    }
    setDownloading(true);
    api.googleFontPreview(row.family.family, chosenVariant).then(
      (ref) => {
        if (request !== counter.current) return;
        setDownloading(false);
        setMessage(null);
        look?.setFontPreview({ path, font: ref.name, cached: { name: ref.name, file: ref.path } });
      },
      (error: unknown) => {
        if (request !== counter.current) return;
        setDownloading(false);
        setMessage(String(error));
      },
    );
  };

  const highlightRow = (index: number, chosen?: string) => {
    const row = rows[index];
    if (!row) return;
    setHighlight(index);
    let v = chosen ?? variant;
    if (row.kind === "family" && chosen === undefined) v = variantFor(row.family, variant);
    setVariant(v);
    preview(row, v);
    const el = list.current;
    if (el) {
      const top = index * ROW_HEIGHT;
      if (top < el.scrollTop) el.scrollTop = top;
      else if (top + ROW_HEIGHT > el.scrollTop + el.clientHeight)
        el.scrollTop = top + ROW_HEIGHT - el.clientHeight;
    }
  };

  const openPicker = () => {
    const gui = store.getState().project?.gui;
    const layer = isObject(gui) ? findLayer(gui, path) : undefined;
    const fonts = isObject(gui) && isObject(gui.fonts) ? deepCopy(gui.fonts) : null;
    browse.current = {
      fonts,
      font: typeof layer?.font === "string" ? layer.font : null,
      projectFonts: fonts ? Object.keys(fonts) : [],
      applied: null,
      variant: "400",
    };
    setSearch("");
    setCategory(null);
    setMessage(null);
    setHighlight(null);
    setVariant("400");
    placed.current = false;
    setOpen(true);
    // Without the address the rows show in the page's own typeface.
    if (fontServiceCache.base === null)
      api.fontService().then(
        (base) => {
          fontServiceCache.base = base;
          setSheetBase(base);
        },
        () => undefined,
      );
    if (fontCatalogueCache.families === null)
      api.googleFonts().then(
        (list) => {
          fontCatalogueCache.families = readFamilies(list);
          setFamilies(fontCatalogueCache.families);
        },
        (error: unknown) => setMessage(String(error)),
      );
  };

  const end = () => {
    counter.current += 1;
    setOpen(false);
    setDownloading(false);
    const state = browse.current;
    browse.current = null;
    return state;
  };

  /** The one edit of a browse: `fonts` and the layer's `font`. */
  const storeFont = (fonts: Record<string, Json> | null, font: string | null) =>
    store.getState().edit(
      (draft) => {
        if (!isObject(draft.gui)) return;
        if (fonts && Object.keys(fonts).length > 0) draft.gui.fonts = fonts;
        else delete draft.gui.fonts;
        const layer = findLayer(draft.gui, path);
        if (!layer) return;
        if (font === null) delete layer.font;
        else layer.font = font;
      },
      { live: true, coalesce: `font:${path}` },
    );

  const keep = () => {
    const state = end();
    if (!state || state.applied === null) {
      look?.setFontPreview(null);
      return;
    }
    const row = state.applied;
    if (row.kind !== "family") {
      look?.setFontPreview(null);
      storeFont(state.fonts, row.kind === "default" ? null : row.name);
      return;
    }
    const dir = store.getState().dir;
    if (dir === null) return;
    api.googleFontInstall(dir, row.family.family, state.variant).then(
      (ref) => {
        look?.setFontPreview(null);
        storeFont({ ...(state.fonts ?? {}), [ref.name]: ref.path }, ref.name);
      },
      (error: unknown) => {
        look?.setFontPreview(null);
        setMessage(String(error));
      },
    );
  };

  const cancel = () => {
    end();
    look?.setFontPreview(null);
  };

  // Once the catalogue is there, the current value's row is highlighted and placed.
  useEffect(() => {
    if (!open || placed.current || (families === null && message === null)) return;
    placed.current = true;
    const index = rowOfValue(rows, browse.current?.font ?? null);
    setHighlight(index);
    const top = Math.max(0, index * ROW_HEIGHT - 120);
    if (list.current) list.current.scrollTop = top;
    setScroll(top);
  });

  // A press outside the open picker keeps.
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) keep();
    };
    window.addEventListener("pointerdown", onDown, true);
    return () => window.removeEventListener("pointerdown", onDown, true);
  });

  const first = Math.max(0, Math.floor(scroll / ROW_HEIGHT) - ROWS_ABOVE);
  const shown = rows.slice(first, first + ROWS_DRAWN);
  const row = highlight !== null ? rows[highlight] : undefined;

  return (
    <div className="font-picker" ref={root}>
      <button
        className="font-field"
        style={{ fontFamily: displayFamily(value) }}
        onClick={() => (open ? keep() : openPicker())}
      >
        {value ?? translate("Default")} ▾
      </button>
      {open && (
        <div
          className="font-popup"
          onKeyDown={(event) => {
            // The picker's keys are its own: the tab's keys would move or delete the layer.
            if (["ArrowDown", "ArrowUp", "Enter", "Escape"].includes(event.key))
              event.stopPropagation();
            if (event.key === "ArrowDown" || event.key === "ArrowUp") {
              event.preventDefault();
              const next = (highlight ?? -1) + (event.key === "ArrowDown" ? 1 : -1);
              if (next >= 0 && next < rows.length) highlightRow(next);
            } else if (event.key === "Enter") {
              event.preventDefault();
              keep();
            } else if (event.key === "Escape") {
              event.preventDefault();
              cancel();
            }
          }}
        >
          <input
            type="search"
            autoFocus
            placeholder={translate("Search Google Fonts…")}
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              setHighlight(0);
              if (list.current) list.current.scrollTop = 0;
              setScroll(0);
            }}
          />
          <div className="font-categories">
            {[null, ...FONT_CATEGORIES].map((c) => (
              <button
                key={c ?? "all"}
                className={category === c ? "on" : undefined}
                onClick={() => {
                  setCategory(c);
                  setHighlight(0);
                  if (list.current) list.current.scrollTop = 0;
                  setScroll(0);
                }}
              >
                {translate(c ?? "All")}
              </button>
            ))}
          </div>
          <div
            className="font-list"
            ref={list}
            role="listbox"
            onScroll={(event) => setScroll(event.currentTarget.scrollTop)}
          >
            {families === null && message === null ? (
              <p className="hint">{translate("Loading every Google Font…")}</p>
            ) : (
              <div style={{ height: rows.length * ROW_HEIGHT, position: "relative" }}>
                {shown.map((r, i) => {
                  const index = first + i;
                  if (r.kind === "family" && sheetBase !== null)
                    addStyleSheet(r.family.family, sheetBase);
                  return (
                    <div
                      key={index}
                      role="option"
                      aria-selected={index === highlight}
                      className={index === highlight ? "font-row on" : "font-row"}
                      style={{ top: index * ROW_HEIGHT, height: ROW_HEIGHT }}
                      onClick={() => {
                        highlightRow(index);
                        keep();
                      }}
                    >
                      {r.kind === "default" && <span>{translate("Default")}</span>}
                      {r.kind === "project" && (
                        <>
                          <span>{r.name}</span>
                          <span className="tag">{translate("Project")}</span>
                        </>
                      )}
                      {r.kind === "family" && (
                        <>
                          <span style={{ fontFamily: `"${r.family.family}", system-ui` }}>
                            {r.family.family}
                          </span>
                          <span className="tag">{translate(r.family.category)}</span>
                        </>
                      )}
                    </div>
                  );
                })}
              </div>
            )}
          </div>
          <footer>
            {row?.kind === "family" && row.family.variants.length > 1 && (
              <select
                value={variant}
                onChange={(event) =>
                  highlight !== null && highlightRow(highlight, event.target.value)
                }
              >
                {row.family.variants.map((v) => (
                  <option key={v} value={v}>
                    {variantLabel(v, translate)}
                  </option>
                ))}
              </select>
            )}
            <span className="font-message">
              {downloading
                ? translate("Downloading…")
                : (message ?? translate("↑ ↓ to try · Enter to keep · Esc to undo"))}
            </span>
          </footer>
        </div>
      )}
    </div>
  );
}
