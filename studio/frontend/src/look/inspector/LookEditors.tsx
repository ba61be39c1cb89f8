// The look section of each layer kind: shapes, pictures, animations, sliders,
// meters, drop-downs and number boxes, options, XY pads, preset buttons,
// groups, text, knobs and switches or buttons.
import { useServices, useStudio } from "../../frame/context";
import { keyNames } from "../../frame/platform";
import { translate } from "../../i18n/language";
import type { Layer } from "../../model/gui/paths";
import { controlsOf, isObject, type Json } from "../../model/types";
import { FontPicker } from "../fonts/FontPicker";
import { AssetChooser } from "./AssetChooser";
import {
  CheckRow,
  Choice,
  ColourBox,
  InspectorSection,
  NumberBox,
  Row,
  Select,
  SliderRow,
} from "./fields";
import { FillEditor } from "./FillEditor";
import {
  buttonPositions,
  buttonStyle,
  groupScaled,
  knobStyle,
  marksEdited,
  setButtonStyle,
  setMarksEdited,
  stretchLine,
  styleOf,
} from "./lookModel";
import { meterSources, setOrRemove } from "./model";
import { num, type ChangeLayer } from "./useLayer";

interface EditorProps {
  path: string;
  layer: Layer;
  change: ChangeLayer;
}

const style = (layer: Layer): Record<string, Json> => (isObject(layer.style) ? layer.style : {});

/** Sets a field of the layer's style, made when absent. */
const setStyle = (change: ChangeLayer, key: string, value: Json) =>
  change(`style.${key}`, (l) => void (styleOf(l)[key] = value));

export function LookEditor(props: EditorProps) {
  switch (props.layer.type) {
    case "rect":
    case "ellipse":
      return <ShapeLook {...props} />;
    case "image":
      return <ImageLook {...props} />;
    case "lottie":
      return <LottieLook {...props} />;
    case "slider":
      return <SliderLook {...props} />;
    case "meter":
      return <MeterLook {...props} />;
    case "menu":
    case "number":
      return (
        <>
          <BoxLook {...props} />
          <TextLookEditor {...props} />
        </>
      );
    case "segmented":
      return <SegmentedLook {...props} />;
    case "xy":
      return <XYLook {...props} />;
    case "presetButton":
      return <PresetButtonLook {...props} />;
    case "group":
      return <GroupLook {...props} />;
    case "text":
    case "label":
    case "presetName":
      return <TextLookEditor {...props} />;
    case "knob":
      return <KnobLookEditor {...props} />;
    case "switch":
    case "button":
      return <ButtonLookEditor {...props} />;
    default:
      return null;
  }
}

function Num(props: {
  label: string;
  value: number;
  onChange: (v: number) => void;
  min?: number | undefined;
  max?: number | undefined;
  step?: number | undefined;
  suffix?: string | undefined;
}) {
  const { label, ...box } = props;
  return (
    <Row label={label}>
      <NumberBox {...box} />
    </Row>
  );
}

function ShapeLook({ layer, change }: EditorProps) {
  const stroke = isObject(layer.stroke) ? layer.stroke : null;
  return (
    <InspectorSection title="Look">
      <Row label="Fill" under>
        <FillEditor value={layer.fill} onChange={(f) => change("fill", (l) => void (l.fill = f))} />
      </Row>
      {layer.type === "rect" && (
        <Num
          label="Rounded corners"
          value={num(layer.radius, 0)}
          min={0}
          onChange={(v) => change("radius", (l) => void (l.radius = v))}
        />
      )}
      <CheckRow
        label="Border"
        checked={stroke !== null}
        onChange={(on) =>
          change(null, (l) => {
            if (on) l.stroke = { color: "#ffffff", width: 1 };
            else delete l.stroke;
          })
        }
      />
      {stroke && (
        <>
          <ColourBox
            value={stroke.color}
            onChange={(c) => change("stroke.color", (l) => void (l.stroke.color = c))}
          />
          <Num
            label="Thickness"
            value={num(stroke.width, 1)}
            min={0}
            step={0.5}
            onChange={(v) => change("stroke.width", (l) => void (l.stroke.width = v))}
          />
        </>
      )}
    </InspectorSection>
  );
}

const FIT_HINTS: Record<string, string> = {
  contain: "The whole image is visible, with empty space if the shapes differ.",
  cover: "The image covers the whole box; what sticks out is cut off.",
  stretch: "The image takes exactly the box size, even if that distorts it.",
  none: "The image keeps its own size; what sticks out is cut off.",
  tile: "The image repeats to cover the box.",
};

function ImageLook({ layer, change }: EditorProps) {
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

function LottieLook({ layer, change }: EditorProps) {
  const dir = useStudio((s) => s.dir) ?? "";
  return (
    <InspectorSection title="Animation">
      <AssetChooser
        dir={dir}
        value={layer.src}
        kind="lottie"
        onChange={(src) => change(null, (l) => void (l.src = src))}
      />
      <CheckRow
        label="Loop"
        checked={typeof layer.loop === "boolean" ? layer.loop : !isObject(layer.bind)}
        onChange={(on) => change("loop", (l) => void (l.loop = on))}
      />
      <Num
        label="Speed"
        value={num(layer.speed, 1)}
        min={0}
        step={0.1}
        onChange={(v) => change("speed", (l) => void (l.speed = v))}
      />
    </InspectorSection>
  );
}

const directionOptions = [
  { value: "vertical", label: "Vertical" },
  { value: "horizontal", label: "Horizontal" },
];

/** "Direction": the stored orientation, else vertical for a tall layer (or a square one, when asked). */
function DirectionRow(props: {
  layer: Layer;
  change: ChangeLayer;
  tallIsVertical?: boolean;
  horizontalFirst?: boolean;
}) {
  const { layer, change } = props;
  const w = num(layer.w, 0);
  const h = num(layer.h, 0);
  const vertical = props.tallIsVertical ? h >= w : h > w;
  const options = props.horizontalFirst ? [...directionOptions].reverse() : directionOptions;
  return (
    <Row label="Direction">
      <Choice
        options={options}
        value={
          typeof layer.orientation === "string"
            ? layer.orientation
            : vertical
              ? "vertical"
              : "horizontal"
        }
        onChange={(v) => change("orientation", (l) => void (l.orientation = v))}
      />
    </Row>
  );
}

function SliderLook({ layer, change }: EditorProps) {
  const dir = useStudio((s) => s.dir) ?? "";
  const s = style(layer);
  const w = num(layer.w, 0);
  const h = num(layer.h, 0);
  const thumb = isObject(layer.thumb) ? layer.thumb : null;
  const thumbKind = thumb === null ? "none" : thumb.type === "image" ? "image" : "circle";
  return (
    <InspectorSection title="Look">
      <DirectionRow layer={layer} change={change} tallIsVertical />
      <Row label="Track" under>
        <FillEditor value={s.track ?? "#2a2d33"} onChange={(f) => setStyle(change, "track", f)} />
      </Row>
      <Row label="Fill" under>
        <FillEditor value={s.fill ?? "#a855f7"} onChange={(f) => setStyle(change, "fill", f)} />
      </Row>
      <Num
        label="Thickness"
        value={num(s.thickness, Math.round(0.25 * Math.min(w, h)))}
        min={1}
        onChange={(v) => setStyle(change, "thickness", v)}
      />
      <Num
        label="Corners"
        value={num(s.radius, 0)}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      <Row label="Handle">
        <Choice
          options={[
            { value: "none", label: "None" },
            { value: "circle", label: "Circle" },
            { value: "image", label: "Image" },
          ]}
          value={thumbKind}
          onChange={(kind) =>
            change(null, (l) => {
              if (kind === "none") delete l.thumb;
              else if (kind === "circle")
                l.thumb = {
                  type: "ellipse",
                  w: 22,
                  h: 22,
                  fill: "#f2f2f2",
                  effects: [{ type: "dropShadow", opacity: 0.5, distance: 2, blur: 4 }],
                };
              else l.thumb = { type: "image", w: 28, h: 28 };
            })
          }
        />
      </Row>
      {thumb && (
        <div className="grid-2">
          <Num
            label="W"
            value={num(thumb.w, 20)}
            min={1}
            onChange={(v) => change("thumb.w", (l) => void (l.thumb.w = v))}
          />
          <Num
            label="H"
            value={num(thumb.h, 20)}
            min={1}
            onChange={(v) => change("thumb.h", (l) => void (l.thumb.h = v))}
          />
        </div>
      )}
      {thumbKind === "circle" && thumb && (
        <Row label="Handle colour" under>
          <FillEditor
            value={thumb.fill}
            onChange={(f) => change("thumb.fill", (l) => void (l.thumb.fill = f))}
          />
        </Row>
      )}
      {thumbKind === "image" && thumb && (
        <AssetChooser
          dir={dir}
          value={thumb.src}
          kind="image"
          onChange={(src) => change(null, (l) => void (l.thumb.src = src))}
        />
      )}
    </InspectorSection>
  );
}

function MeterLook({ layer, change }: EditorProps) {
  const project = useStudio((s) => s.project);
  const modules = useStudio((s) => s.modules);
  const s = style(layer);
  return (
    <InspectorSection title="Level meter">
      <Row label="Shows">
        <Select
          value={typeof layer.source === "string" ? layer.source : "out.peak"}
          options={project ? meterSources(project, modules).map(([v, l]) => [v, translate(l)]) : []}
          onChange={(v) => change("source", (l) => void (l.source = v))}
        />
      </Row>
      <DirectionRow layer={layer} change={change} tallIsVertical />
      <Row label="Colours" under>
        <FillEditor
          value={
            s.fill ?? {
              linear: [0, 1, 0, 0],
              stops: [
                [0, "#3ddc84"],
                [0.75, "#f5d547"],
                [1, "#ff4d4d"],
              ],
            }
          }
          onChange={(f) => setStyle(change, "fill", f)}
        />
      </Row>
      <Row label="Background">
        <ColourBox
          value={s.background ?? "#0c0c0f"}
          onChange={(c) => setStyle(change, "background", c)}
        />
      </Row>
      <Num
        label="Corners"
        value={num(s.radius, 2)}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      <Num
        label="Fall"
        value={num(layer.fall, 30)}
        min={1}
        onChange={(v) => change("fall", (l) => void (l.fall = v))}
      />
    </InspectorSection>
  );
}

function DragSensitivity({ layer, change }: EditorProps) {
  return (
    <SliderRow
      label="Sensitivity"
      min={50}
      max={600}
      step={10}
      value={num(layer.drag, 200)}
      format={(v) => `${v} px`}
      onChange={(v) => change("drag", (l) => setOrRemove(l, "drag", v, 200))}
    />
  );
}

function BoxLook(props: EditorProps) {
  const { layer, change } = props;
  const menu = layer.type === "menu";
  const s = style(layer);
  return (
    <InspectorSection title={menu ? "Drop-down" : "Number box"}>
      <Row label="Background" under>
        <FillEditor
          value={s.background ?? (menu ? "#2a2d33" : "#18181c")}
          onChange={(f) => setStyle(change, "background", f)}
        />
      </Row>
      <Num
        label="Corners"
        value={num(s.radius, Math.round(0.25 * Math.min(num(layer.w, 0), num(layer.h, 0))))}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      {menu ? (
        <CheckRow
          label="Arrow"
          checked={s.arrow !== false}
          onChange={(on) => setStyle(change, "arrow", on)}
        />
      ) : (
        <DragSensitivity {...props} />
      )}
      <p className="hint">
        {translate(
          menu
            ? "Click shows all the options of the control."
            : "Drag up or down to change the value; double-click resets it.",
        )}
      </p>
    </InspectorSection>
  );
}

function SegmentedLook({ layer, change }: EditorProps) {
  const s = style(layer);
  return (
    <InspectorSection title="Options">
      <DirectionRow layer={layer} change={change} horizontalFirst />
      <Row label="Option" under>
        <FillEditor value={s.fill ?? "#232329"} onChange={(f) => setStyle(change, "fill", f)} />
      </Row>
      <Row label="Active option" under>
        <FillEditor
          value={s.activeFill ?? "#a855f7"}
          onChange={(f) => setStyle(change, "activeFill", f)}
        />
      </Row>
      <ColourBox value={s.color ?? "#a6a6b2"} onChange={(c) => setStyle(change, "color", c)} />
      <ColourBox
        value={s.activeColor ?? "#1a1006"}
        onChange={(c) => setStyle(change, "activeColor", c)}
      />
      <Num
        label="Corners"
        value={num(s.radius, 5)}
        min={0}
        onChange={(v) => setStyle(change, "radius", v)}
      />
      <Num label="Gap" value={num(s.gap, 2)} min={0} onChange={(v) => setStyle(change, "gap", v)} />
      <Num
        label="Text size"
        value={num(layer.size, 12)}
        min={4}
        onChange={(v) => change("size", (l) => void (l.size = v))}
      />
      <p className="hint">
        {translate("One button per option of the control; the active one lights up.")}
      </p>
    </InspectorSection>
  );
}

function XYLook({ layer, change }: EditorProps) {
  const project = useStudio((s) => s.project);
  const continuous = project
    ? controlsOf(project).filter((c) => !(Array.isArray(c.labels) && c.labels.length > 0))
    : [];
  const s = style(layer);
  const axis = (key: "paramX" | "paramY", label: string) => (
    <Row label={label}>
      <Select
        value={typeof layer[key] === "string" ? layer[key] : ""}
        options={[
          ["", translate("Nothing")],
          ...continuous.map((c): [string, string] => [c.id, c.name ?? c.id]),
        ]}
        onChange={(v) => change(key, (l) => setOrRemove(l, key, v, ""))}
      />
    </Row>
  );
  return (
    <InspectorSection title="XY pad">
      {axis("paramX", "Left ↔ right")}
      {axis("paramY", "Down ↕ up")}
      <Row label="Background" under>
        <FillEditor
          value={s.background ?? "#18181c"}
          onChange={(f) => setStyle(change, "background", f)}
        />
      </Row>
      <ColourBox value={s.lines ?? "#a855f755"} onChange={(c) => setStyle(change, "lines", c)} />
      <ColourBox value={s.grid ?? "#2a2d33"} onChange={(c) => setStyle(change, "grid", c)} />
      <p className="hint">
        {translate(
          "Dragging in the pad moves two controls at once. Lines and centre cross colours above.",
        )}
      </p>
    </InspectorSection>
  );
}

function PresetButtonLook({ layer, change }: EditorProps) {
  return (
    <InspectorSection title="Preset button">
      <Row label="Does">
        <Select
          value={typeof layer.action === "string" ? layer.action : "menu"}
          options={[
            ["prev", translate("Previous preset")],
            ["next", translate("Next preset")],
            ["save", translate("Save preset")],
            ["menu", translate("Open the preset menu")],
          ]}
          onChange={(v) => change("action", (l) => void (l.action = v))}
        />
      </Row>
      <p className="hint">
        {translate(
          "Its look is made of the layers inside it: double-click it on the canvas to restyle the icon, or add a background.",
        )}
      </p>
    </InspectorSection>
  );
}

function GroupLook({ layer, change }: EditorProps) {
  const { platform } = useServices();
  const scaled = groupScaled(layer);
  return (
    <InspectorSection title="Group">
      {scaled && (
        <div className="scaled">
          <span>{translate("Content scaled {x}% × {y}%", { x: scaled[0], y: scaled[1] })}</span>
          <button
            onClick={() =>
              change(null, (l) => {
                l.w = l.content[0];
                l.h = l.content[1];
                delete l.content;
              })
            }
          >
            {translate("Restore size")}
          </button>
        </div>
      )}
      <p className="hint">
        {keyNames(
          translate(
            "Layers inside a group move together and resize together; hold ⌥ while dragging a handle to resize the frame only. Drag layers onto the group in the list to put them inside.",
          ),
          platform,
        )}
      </p>
    </InspectorSection>
  );
}

export function TextLookEditor({ path, layer, change }: EditorProps) {
  const kind = layer.type;
  return (
    <InspectorSection
      title={kind === "presetName" ? "Preset name" : kind === "label" ? "Value" : "Text"}
    >
      {kind !== "label" && kind !== "presetName" && (
        <textarea
          rows={2}
          value={typeof layer.text === "string" ? layer.text : ""}
          onChange={(e) => {
            const text = e.target.value;
            change("text", (l) => void (l.text = text));
          }}
        />
      )}
      {kind === "presetName" && (
        <>
          <p className="hint">
            {translate("Shows the current preset; clicking it opens the preset menu.")}
          </p>
          <CheckRow
            label="Mark edited presets with *"
            checked={marksEdited(layer)}
            onChange={(on) => change(null, (l) => setMarksEdited(l, on))}
          />
          <Row label="No preset">
            <input
              type="text"
              value={typeof layer.empty === "string" ? layer.empty : "Default"}
              onChange={(e) => {
                const text = e.target.value;
                change("empty", (l) => void (l.empty = text));
              }}
            />
          </Row>
        </>
      )}
      {kind === "label" && (
        <Row label="Shows">
          <Select
            value={typeof layer.format === "string" ? layer.format : "{text}"}
            options={[
              ["{text}", translate("Value")],
              ["{name}: {text}", translate("Name: value")],
              ["{percent}%", "%"],
              ["{name}", translate("Name")],
            ]}
            onChange={(v) => change("format", (l) => void (l.format = v))}
          />
        </Row>
      )}
      <Row label="Font">
        <FontPicker path={path} value={typeof layer.font === "string" ? layer.font : null} />
      </Row>
      <div className="grid-2">
        <Num
          label="Size"
          value={num(layer.size, 14)}
          min={1}
          onChange={(v) => change("size", (l) => void (l.size = v))}
        />
        <Num
          label="Spacing"
          value={num(layer.letterSpacing, 1)}
          min={0}
          step={0.05}
          onChange={(v) => change("letterSpacing", (l) => void (l.letterSpacing = v))}
        />
      </div>
      <Row label="Colour">
        <ColourBox
          value={layer.color ?? "#ffffff"}
          onChange={(c) => change("color", (l) => void (l.color = c))}
        />
      </Row>
      <Row label="Align">
        <Choice
          options={[
            { value: "left", label: "Left" },
            { value: "center", label: "Centre" },
            { value: "right", label: "Right" },
          ]}
          value={typeof layer.align === "string" ? layer.align : "center"}
          onChange={(v) => change("align", (l) => void (l.align = v))}
        />
      </Row>
      <Row>
        <Choice
          options={[
            { value: "top", label: "Top" },
            { value: "middle", label: "Middle" },
            { value: "bottom", label: "Bottom" },
          ]}
          value={typeof layer.valign === "string" ? layer.valign : "middle"}
          onChange={(v) => change("valign", (l) => void (l.valign = v))}
        />
      </Row>
    </InspectorSection>
  );
}

export function KnobLookEditor(props: EditorProps) {
  const { layer, change } = props;
  const dir = useStudio((s) => s.dir) ?? "";
  const s = style(layer);
  const kind = typeof s.kind === "string" ? s.kind : "vector";
  const line = (
    key: "track" | "arc" | "pointer",
    label: string,
    shown: { color: string; width: number },
  ) => {
    const value = isObject(s[key]) ? { ...shown, ...s[key] } : shown;
    return (
      <Row label={label}>
        <ColourBox
          value={value.color}
          onChange={(c) => setStyle(change, key, { ...value, color: c })}
        />
        <NumberBox
          value={num(value.width, shown.width)}
          min={0}
          step={0.5}
          title="Thickness"
          onChange={(w) => setStyle(change, key, { ...value, width: w })}
        />
      </Row>
    );
  };
  const angle = Array.isArray(s.angle) ? s.angle : [-135, 135];
  return (
    <InspectorSection title="Knob">
      <Row label="Style" under>
        <Choice
          options={[
            { value: "vector", label: "Drawn" },
            { value: "rotate", label: "Rotating image" },
            { value: "filmstrip", label: "Filmstrip" },
            { value: "lottie", label: "Animation" },
          ]}
          value={kind}
          onChange={(k) => change(null, (l) => void (l.style = knobStyle(k)))}
        />
      </Row>
      {kind === "vector" && (
        <>
          <CheckRow
            label="Body"
            checked={isObject(s.body)}
            onChange={(on) =>
              change(null, (l) => {
                const st = styleOf(l);
                if (on)
                  st.body = {
                    fill: {
                      radial: [0.5, 0.35, 0.6],
                      stops: [
                        [0, "#3a3a44"],
                        [1, "#1d1d22"],
                      ],
                    },
                  };
                else delete st.body;
              })
            }
          />
          {isObject(s.body) && (
            <FillEditor
              value={s.body.fill ?? "#2a2a30"}
              onChange={(f) => change("style.body.fill", (l) => void (styleOf(l).body.fill = f))}
            />
          )}
          {line("track", "Track", { color: "#3a3a42", width: 4 })}
          {line("arc", "Value arc", { color: "#a855f7", width: 4 })}
          <CheckRow
            label="Pointer"
            checked={s.pointer !== false}
            onChange={(on) =>
              setStyle(change, "pointer", on ? { color: "#f2f2f2", width: 3 } : false)
            }
          />
          {s.pointer !== false && line("pointer", "Pointer", { color: "#f2f2f2", width: 3 })}
          <CheckRow
            label="Starts from the centre (bipolar)"
            checked={s.bipolar === true}
            onChange={(on) =>
              change("style.bipolar", (l) => {
                if (on) styleOf(l).bipolar = true;
                else delete styleOf(l).bipolar;
              })
            }
          />
        </>
      )}
      {(kind === "rotate" || kind === "filmstrip") && (
        <Row label={kind === "rotate" ? "Turning image" : "Image"} under>
          <AssetChooser
            dir={dir}
            value={s.image}
            kind="image"
            onChange={(src) => setStyle(change, "image", src)}
          />
        </Row>
      )}
      {kind === "rotate" && (
        <Row label="Still image under it" under>
          <AssetChooser
            dir={dir}
            value={s.base}
            kind="image"
            onChange={(src) => setStyle(change, "base", src)}
          />
          {typeof s.base === "string" && (
            <button
              className="ghost icon"
              title={translate("Remove")}
              onClick={() => change(null, (l) => void delete styleOf(l).base)}
            >
              ✕
            </button>
          )}
          <p className="hint">
            {translate("Optional: what must not turn (a skirt, a scale, the shadows).")}
          </p>
        </Row>
      )}
      {kind === "filmstrip" && (
        <>
          <Num
            label="Frames"
            value={num(s.frames, 64)}
            min={2}
            onChange={(v) => setStyle(change, "frames", Math.round(v))}
          />
          <Select
            value={s.orientation === "horizontal" ? "horizontal" : "vertical"}
            options={[
              ["vertical", translate("Vertical strip")],
              ["horizontal", translate("Horizontal strip")],
            ]}
            onChange={(v) => setStyle(change, "orientation", v)}
          />
        </>
      )}
      {kind === "lottie" && (
        <AssetChooser
          dir={dir}
          value={s.src}
          kind="lottie"
          onChange={(src) => setStyle(change, "src", src)}
        />
      )}
      {(kind === "vector" || kind === "rotate") && (
        <div className="grid-2">
          <Num
            label="From"
            value={num(angle[0], -135)}
            step={5}
            suffix="°"
            onChange={(v) => setStyle(change, "angle", [v, num(angle[1], 135)])}
          />
          <Num
            label="To"
            value={num(angle[1], 135)}
            step={5}
            suffix="°"
            onChange={(v) => setStyle(change, "angle", [num(angle[0], -135), v])}
          />
        </div>
      )}
      <DragSensitivity {...props} />
    </InspectorSection>
  );
}

export function ButtonLookEditor({ layer, change }: EditorProps) {
  const project = useStudio((s) => s.project);
  const dir = useStudio((s) => s.dir) ?? "";
  if (!project) return null;
  const positions = buttonPositions(layer, project);
  const states: Json[] = Array.isArray(layer.states) ? layer.states : [];
  const current = buttonStyle(layer);
  const translated = (p: string) => (p === "Off" || p === "On" ? p : p);
  return (
    <InspectorSection title={layer.type === "switch" ? "Switch" : "Button"}>
      <Row label="Behaviour">
        <Choice
          options={[
            { value: "toggle", label: "Click to switch" },
            { value: "momentary", label: "On while held" },
          ]}
          value={layer.mode === "momentary" ? "momentary" : "toggle"}
          onChange={(m) => change("mode", (l) => setOrRemove(l, "mode", m, "toggle"))}
        />
      </Row>
      <Row label="Style">
        <Choice<"simple" | "colours" | "images">
          options={[
            { value: "simple", label: "Simple" },
            { value: "colours", label: "Colours" },
            { value: "images", label: "Images" },
          ]}
          value={current === "pill" ? "simple" : current === "images" ? "images" : "colours"}
          onChange={(s) => change(null, (l) => setButtonStyle(l, s, positions.length))}
        />
      </Row>
      {states.map((state, index) =>
        index < positions.length && isObject(state) ? (
          <Row key={index} label={translated(positions[index] as string)} under>
            {state.type === "image" ? (
              <AssetChooser
                dir={dir}
                value={state.src}
                kind="image"
                onChange={(src) => change(null, (l) => void (l.states[index].src = src))}
              />
            ) : (
              <FillEditor
                value={state.fill}
                onChange={(f) =>
                  change(`states.${index}.fill`, (l) => void (l.states[index].fill = f))
                }
              />
            )}
          </Row>
        ) : null,
      )}
      {states.length > 0 && states.length !== positions.length && (
        <p className="warning positions">
          {translate("This control has {n} positions: one picture per position.", {
            n: positions.length,
          })}
        </p>
      )}
      <p className="hint">
        {translate("Clicking switches to the next position.")} {num(layer.w, 60)}×{num(layer.h, 26)}
      </p>
    </InspectorSection>
  );
}
