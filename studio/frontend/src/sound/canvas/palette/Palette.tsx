// The block palette: sources (in an instrument project), effects, movement and
// routing, each entry adding its block; types with variants open as groups.
import { useState } from "react";
import { useServices, useStudio } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { catalogueEntry, isInstrumentProject } from "../../../model/catalogue";
import { BlockIcon, blockBlurb, blockLabel, PALETTE_ORDER, paletteVariants } from "../../catalogue";
import { addBlock } from "./addBlock";

/** Offered even when the back end lists no descriptor for them. */
const ALWAYS = new Set(["synth", "sidechain"]);

function PaletteEntry({ type }: { type: string }) {
  const { store } = useServices();
  const [open, setOpen] = useState(false);
  const variants = paletteVariants(type);
  if (variants.length === 0)
    return (
      <button className="palette-entry" data-type={type} onClick={() => addBlock(store, type)}>
        <BlockIcon type={type} />
        <span className="palette-text">
          <span className="palette-label">{blockLabel(type)}</span>
          <span className="palette-blurb">{blockBlurb(type)}</span>
        </span>
      </button>
    );
  return (
    <div className={open ? "palette-group open" : "palette-group"}>
      <button
        className="palette-entry palette-head"
        data-type={type}
        title={blockBlurb(type)}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <BlockIcon type={type} />
        <span className="palette-label">{blockLabel(type)}</span>
        <span className="chevron" aria-hidden="true">
          ›
        </span>
      </button>
      {open && (
        <div className="palette-variants">
          {variants.map((variant) => (
            <button
              key={variant.label}
              className="palette-variant"
              onClick={() => addBlock(store, type, variant.settings)}
            >
              {variant.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function Section({ title, types }: { title: string; types: readonly string[] }) {
  if (types.length === 0) return null;
  return (
    <section className="palette-section">
      <h3 className="panel-title">{title}</h3>
      {types.map((type) => (
        <PaletteEntry key={type} type={type} />
      ))}
    </section>
  );
}

export function Palette() {
  const modules = useStudio((s) => s.modules);
  const instrument = useStudio(
    (s) => s.project !== null && isInstrumentProject(s.project, s.modules),
  );
  const offered = (types: readonly string[]) =>
    types.filter((type) => ALWAYS.has(type) || catalogueEntry(modules, type) !== undefined);
  return (
    <aside className="side palette">
      {instrument && (
        <section className="palette-section">
          <h3 className="panel-title">{translate("Sound sources")}</h3>
          <PaletteEntry type="synth" />
          <p className="hint">
            {translate("Add more to play them together, one on top of the other.")}
          </p>
        </section>
      )}
      <Section title={translate("Add effect")} types={offered(PALETTE_ORDER.effects)} />
      <Section title={translate("Movement")} types={offered(PALETTE_ORDER.movement)} />
      <Section title={translate("Routing")} types={offered(PALETTE_ORDER.routing)} />
      <p className="hint">
        {translate(
          "Click to add it after the selected block (or before the output). Drag between the dots to connect blocks.",
        )}
      </p>
    </aside>
  );
}
