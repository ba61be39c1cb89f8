// One small glyph per layer kind, for the add buttons, the layer list and the inspector.
const GLYPHS: Record<string, string> = {
  knob: "◔",
  slider: "▮",
  button: "▭",
  switch: "⏻",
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

export function LayerIcon({ kind }: { kind: string }) {
  return (
    <span className="layer-icon" aria-hidden="true">
      {GLYPHS[kind] ?? "◇"}
    </span>
  );
}
