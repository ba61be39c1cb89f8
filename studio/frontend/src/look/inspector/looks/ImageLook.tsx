// The look of a picture: its file and how it fills its box.
import { useStudio } from "../../../frame/context";
import { translate } from "../../../i18n/language";
import { AssetChooser } from "../AssetChooser";
import { InspectorSection, Row, Select } from "../fields";
import { stretchLine } from "../lookModel";
import { setOrRemove } from "../model";
import { num } from "../useLayer";
import { type EditorProps, Num } from "./shared";

const FIT_HINTS: Record<string, string> = {
  contain: "The whole image is visible, with empty space if the shapes differ.",
  cover: "The image covers the whole box; what sticks out is cut off.",
  stretch: "The image takes exactly the box size, even if that distorts it.",
  none: "The image keeps its own size; what sticks out is cut off.",
  tile: "The image repeats to cover the box.",
};

export function ImageLook({ layer, change }: EditorProps) {
  const dir = useStudio((s) => s.dir) ?? "";
  const fit = typeof layer.fit === "string" ? layer.fit : "stretch";
  const align = Array.isArray(layer.align) ? layer.align : [0.5, 0.5];
  const stretched = stretchLine(layer);
  return (
    <InspectorSection title="Image">
      <AssetChooser
        dir={dir}
        value={layer.src}
        kind="image"
        onChange={(src) =>
          change(null, (l) => {
            l.src = src;
            delete l.svg;
          })
        }
      />
      <Row label="Fill mode" under>
        <Select
          value={fit}
          options={[
            ["contain", translate("Fit")],
            ["cover", translate("Fill box")],
            ["stretch", translate("Stretch")],
            ["none", translate("Original")],
            ["tile", translate("Tile")],
          ]}
          onChange={(v) => change("fit", (l) => setOrRemove(l, "fit", v, "stretch"))}
        />
      </Row>
      <p className="hint">{translate(FIT_HINTS[fit] ?? "")}</p>
      {(fit === "contain" || fit === "cover" || fit === "none") && (
        <Row label="Position">
          <div className="align-grid">
            {[0, 0.5, 1].map((y) =>
              [0, 0.5, 1].map((x) => (
                <button
                  key={`${x},${y}`}
                  className={align[0] === x && align[1] === y ? "on" : undefined}
                  aria-label={`${x},${y}`}
                  onClick={() =>
                    change("align", (l) => {
                      if (x === 0.5 && y === 0.5) delete l.align;
                      else l.align = [x, y];
                    })
                  }
                />
              )),
            )}
          </div>
        </Row>
      )}
      {fit === "tile" && (
        <Num
          label="Tile size"
          value={num(layer.tileScale, 1) * 100}
          min={1}
          step={5}
          suffix="%"
          onChange={(v) => change("tileScale", (l) => setOrRemove(l, "tileScale", v / 100, 1))}
        />
      )}
      {stretched !== null && (
        <div className="stretched">
          <span>{translate("Image stretched ×{k}", { k: stretched })}</span>
          <button onClick={() => change(null, (l) => void delete l.aspect)}>
            {translate("Restore proportions")}
          </button>
        </div>
      )}
      <p className="hint">{translate("SVG images stay sharp at any size.")}</p>
    </InspectorSection>
  );
}
