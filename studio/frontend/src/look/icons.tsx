// One small glyph per layer kind, for the add buttons, the layer list and the
// inspector; a kind whose glyph no stock font of every desktop holds is drawn.
const GLYPHS: Record<string, string> = {
  knob: "◔",
  slider: "▮",
  button: "▭",
  menu: "▾",
  segmented: "☰",
  number: "#",
  xy: "✥",
  meter: "▥",
  presets: "★",
  presetName: "★",
  presetButton: "★",
  image: "▣",
  rect: "■",
  ellipse: "●",
  text: "T",
  group: "❒",
  lottie: "✺",
};

GLYPHS.label = "¶";

/** Drawn kinds: SVG paths in a 16 × 16 box, stroked in the text's colour. */
const DRAWN: Record<string, string> = {
  // A power symbol: an open ring and a bar through its gap.
  switch: "M5.2 4.6a5 5 0 1 0 5.6 0M8 2.5v5.5",
};

export function LayerIcon({ kind }: { kind: string }) {
  const drawn = DRAWN[kind];
  if (drawn !== undefined)
    return (
      <svg className="layer-icon" aria-hidden="true" viewBox="0 0 16 16" width="16" height="16">
        <path d={drawn} fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
      </svg>
    );
  return (
    <span className="layer-icon" aria-hidden="true">
      {GLYPHS[kind] ?? "◇"}
    </span>
  );
}
