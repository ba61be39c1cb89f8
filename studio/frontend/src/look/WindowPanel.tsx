// The plug-in window's settings, shown with no layer selected: size,
// resizing, background, fonts, and the way back to the automatic interface.
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { isObject } from "../model/types";
import { importAssetFile } from "./inspector/AssetChooser";
import { CheckRow, ColourBox, InspectorSection, NumberBox, Row } from "./inspector/fields";

const NO_GUI: Record<string, never> = {};
export function WindowPanel(props: {
  size: [number, number];
  custom: boolean;
  customise: () => void;
  addBackgroundImage: () => void;
}) {
  const { store, shell, api } = useServices();
  const gui = useStudio((s) => (isObject(s.project?.gui) ? s.project.gui : NO_GUI));
  const dir = useStudio((s) => s.dir);
  const edit = (key: string, change: (gui: Record<string, unknown>) => void) =>
    store.getState().edit(
      (draft) => {
        if (!isObject(draft.gui)) draft.gui = {};
        change(draft.gui);
      },
      { live: true, coalesce: `gui.${key}` },
    );
  if (!props.custom)
    return (
      <div className="window-panel">
        <h3>{translate("Plugin window")}</h3>
        <p>
          {translate(
            "Right now your plugin shows the automatic interface: one knob or switch per control, with its name and value.",
          )}
        </p>
        <p>
          {translate(
            "Customise it to add your own background, images, fonts, colours, effects and animations.",
          )}
        </p>
        <button className="primary" onClick={props.customise}>
          {translate("Customise")}
        </button>
      </div>
    );
  const [w, h] = props.size;
  const resizable = gui.resizable !== false;
  const fonts: Record<string, string> = isObject(gui.fonts) ? gui.fonts : {};
  const addFont = async () => {
    if (dir === null) return;
    let path: string | null;
    try {
      path = await importAssetFile(shell, api, dir, "font");
    } catch (error) {
      console.error("import_asset", error);
      return;
    }
    if (path === null) return;
    const file = path.slice(path.lastIndexOf("/") + 1);
    const name = file.replace(/\.(ttf|otf)$/i, "");
    edit(`font+${name}`, (g) => {
      if (!isObject(g.fonts)) g.fonts = {};
      (g.fonts as Record<string, string>)[name] = path;
    });
  };
  return (
    <div className="window-panel">
      <h3>{translate("Plugin window")}</h3>
      <p className="hint">
        {translate("Select a layer on the canvas or in the list to change it.")}
      </p>
      <InspectorSection title="Size">
        <div className="grid-2">
          <Row label="W">
            <NumberBox
              value={w}
              min={50}
              onChange={(v) => edit("w", (g) => void (g.size = [v, h]))}
            />
          </Row>
          <Row label="H">
            <NumberBox
              value={h}
              min={50}
              onChange={(v) => edit("h", (g) => void (g.size = [w, v]))}
            />
          </Row>
        </div>
        <CheckRow
          label="People can resize the window"
          checked={resizable}
          onChange={(on) =>
            edit("resizable", (g) => {
              if (on) delete g.resizable;
              else g.resizable = false;
            })
          }
        />
        {resizable && (
          <div className="grid-2">
            <Row label="Smallest">
              <NumberBox
                value={(typeof gui.minScale === "number" ? gui.minScale : 0.5) * 100}
                min={10}
                max={100}
                step={10}
                suffix="%"
                onChange={(v) => edit("min", (g) => void (g.minScale = v / 100))}
              />
            </Row>
            <Row label="Largest">
              <NumberBox
                value={(typeof gui.maxScale === "number" ? gui.maxScale : 2) * 100}
                min={100}
                max={400}
                step={10}
                suffix="%"
                onChange={(v) => edit("max", (g) => void (g.maxScale = v / 100))}
              />
            </Row>
          </div>
        )}
      </InspectorSection>
      <InspectorSection title="Background">
        <Row label="Colour">
          <ColourBox
            value={typeof gui.background === "string" ? gui.background : "#121216"}
            onChange={(c) => edit("bg", (g) => void (g.background = c))}
          />
        </Row>
        <button onClick={props.addBackgroundImage}>{translate("Background image…")}</button>
        <p className="hint">
          {translate(
            "Tip: export your design from Photoshop, Figma or Illustrator as PNG or SVG at the window size.",
          )}
        </p>
      </InspectorSection>
      <InspectorSection title="Fonts">
        {Object.entries(fonts).map(([name, file]) => (
          <div className="font-entry" key={name}>
            <span title={String(file)}>{name}</span>
            <button
              className="ghost icon"
              title={translate("Remove")}
              onClick={() =>
                edit(`font-${name}`, (g) => {
                  const all = g.fonts as Record<string, string>;
                  delete all[name];
                  if (Object.keys(all).length === 0) delete g.fonts;
                })
              }
            >
              ×
            </button>
          </div>
        ))}
        <button onClick={() => void addFont()}>{translate("Add font…")}</button>
      </InspectorSection>
      <InspectorSection title="Start over">
        <button
          className="danger"
          onClick={() =>
            void shell
              .ask(
                translate(
                  "Go back to the automatic interface? Your layers are removed (you can undo).",
                ),
                {
                  kind: "warning",
                },
              )
              .then((yes) => {
                if (!yes) return;
                store.getState().edit(
                  (draft) => {
                    if (!isObject(draft.gui)) return;
                    delete draft.gui.layers;
                    delete draft.gui.size;
                  },
                  { live: true },
                );
                store.getState().selectLayer(null);
              })
          }
        >
          {translate("Use the automatic interface")}
        </button>
      </InspectorSection>
    </div>
  );
}
