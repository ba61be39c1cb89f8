// The inspector of the selected layer: name, control, position and size, the
// kind's look, effects, blend, movement and arrangement.
import { memo, useMemo } from "react";
import { useServices, useStudio } from "../../frame/context";
import { shortcutLabel } from "../../frame/platform";
import { translate } from "../../i18n/language";
import { duplicateLayer, removeLayer, reorderLayer, type Reorder } from "../../model/gui/edit";
import { keepsRatio, type Layer } from "../../model/gui/paths";
import { layerKindLabel } from "../../model/gui/templates";
import { controlsOf, deepCopy, isObject, type Json, type Project } from "../../model/types";
import { LayerIcon } from "../icons";
import { ColourBox, CheckRow, InspectorSection, NumberBox, Row, Select, SliderRow } from "./fields";
import { LookEditor as AnyLookEditor } from "./LookEditors";
import {
  bindableProperties,
  blendModes,
  effectTemplates,
  effectTitle,
  meterSources,
  newBinding,
  rebind,
  setOrRemove,
  setSide,
} from "./model";
import { num, samePlacelessProps, useLayer, type ChangeLayer } from "./useLayer";

const CONTROL_KINDS = new Set([
  "knob",
  "slider",
  "switch",
  "button",
  "label",
  "menu",
  "segmented",
  "number",
]);

export function LayerInspector({ path }: { path: string }) {
  const { layer, change } = useLayer(path);
  const project = useStudio((s) => s.project);
  if (!layer || !project) return null;
  const controls = controlsOf(project);
  return (
    <div className="layer-inspector">
      <header className="inspector-head">
        <LayerIcon kind={String(layer.type)} />
        <input
          className="layer-name"
          type="text"
          placeholder={translate(layerKindLabel(String(layer.type)))}
          value={typeof layer.name === "string" ? layer.name : ""}
          onChange={(event) => {
            const text = event.target.value;
            change("name", (l) => setOrRemove(l, "name", text, ""));
          }}
        />
      </header>
      {CONTROL_KINDS.has(String(layer.type)) && (
        <Row label="Control">
          <Select
            value={typeof layer.param === "string" ? layer.param : ""}
            options={controls.map((c) => [c.id, c.name ?? c.id])}
            onChange={(id) => change("param", (l) => void (l.param = id))}
          />
        </Row>
      )}
      <PositionSection layer={layer} change={change} />
      <LookEditor path={path} layer={layer} change={change} />
      <EffectsSection layer={layer} change={change} />
      <BlendSection layer={layer} change={change} />
      <MovementSection layer={layer} change={change} />
      <ArrangeSection path={path} />
    </div>
  );
}

// The sections below the position are not drawn again when only the place changes.
const LookEditor = memo(AnyLookEditor, samePlacelessProps);

const BlendSection = memo(function BlendSection({
  layer,
  change,
}: {
  layer: Layer;
  change: ChangeLayer;
}) {
  return (
    <InspectorSection title="Blend">
      <Select
        value={typeof layer.blend === "string" ? layer.blend : "normal"}
        options={blendModes.map(([v, l]) => [v, translate(l)])}
        onChange={(mode) => change("blend", (l) => setOrRemove(l, "blend", mode, "normal"))}
      />
    </InspectorSection>
  );
}, samePlacelessProps);

function PositionSection({ layer, change }: { layer: Layer; change: ChangeLayer }) {
  const field = (
    key: string,
    label: string,
    extra: Partial<Parameters<typeof NumberBox>[0]> = {},
  ) => (
    <Row label={label}>
      <NumberBox
        value={num(layer[key], 0)}
        onChange={(v) => change(key, (l) => void (l[key] = v))}
        {...extra}
      />
    </Row>
  );
  return (
    <InspectorSection title="Position and size">
      <div className="grid-2">
        {field("x", "X")}
        {field("y", "Y")}
        <Row label="W">
          <NumberBox
            value={num(layer.w, 0)}
            min={1}
            onChange={(v) => change("w", (l) => setSide(l, "w", v))}
          />
        </Row>
        <Row label="H">
          <NumberBox
            value={num(layer.h, 0)}
            min={1}
            onChange={(v) => change("h", (l) => setSide(l, "h", v))}
          />
        </Row>
        <Row label="Rotation">
          <NumberBox
            value={num(layer.rotation, 0)}
            step={5}
            suffix="°"
            onChange={(v) => change("rotation", (l) => setOrRemove(l, "rotation", v, 0))}
          />
        </Row>
        <Row label="Size">
          <NumberBox
            value={num(layer.scale, 1) * 100}
            min={1}
            step={5}
            suffix="%"
            onChange={(v) => change("scale", (l) => setOrRemove(l, "scale", v / 100, 1))}
          />
        </Row>
      </div>
      <CheckRow
        label="Keep proportions (⇧ while dragging a handle: free, and the image stretches too)"
        checked={keepsRatio(layer)}
        onChange={(on) => change("keepRatio", (l) => void (l.keepRatio = on))}
      />
      <SliderRow
        label="Opacity"
        min={0}
        max={1}
        step={0.01}
        value={num(layer.opacity, 1)}
        format={(v) => `${Math.round(v * 100)}%`}
        onChange={(v) => change("opacity", (l) => setOrRemove(l, "opacity", v, 1))}
      />
    </InspectorSection>
  );
}

const EffectsSection = memo(function EffectsSection({
  layer,
  change,
}: {
  layer: Layer;
  change: ChangeLayer;
}) {
  const effects: Record<string, Json>[] = Array.isArray(layer.effects) ? layer.effects : [];
  const add = (
    <select
      className="add-menu"
      value=""
      onChange={(event) => {
        const template = effectTemplates[Number(event.target.value)];
        if (!template) return;
        change(null, (l) => {
          if (!Array.isArray(l.effects)) l.effects = [];
          l.effects.push(deepCopy(template.record));
        });
      }}
    >
      <option value="">{`+ ${translate("Add")}`}</option>
      {effectTemplates.map((t, i) => (
        <option key={t.label} value={i}>
          {translate(t.label)}
        </option>
      ))}
    </select>
  );
  const set = (index: number, key: string, value: Json) =>
    change(`effect${index}.${key}`, (l) => {
      const effect = l.effects?.[index];
      if (isObject(effect)) effect[key] = value;
    });
  return (
    <InspectorSection title="Effects" right={add}>
      {effects.length === 0 && (
        <p className="hint">{translate("Shadows, glows, blur and colour effects.")}</p>
      )}
      {effects.map((effect, index) => (
        <div className="effect" key={index}>
          <header>
            <span>{translate(effectTitle(effect))}</span>
            <button
              className="ghost icon"
              title={translate("Remove")}
              onClick={() =>
                change(null, (l) => {
                  l.effects.splice(index, 1);
                  if (l.effects.length === 0) delete l.effects;
                })
              }
            >
              ×
            </button>
          </header>
          <EffectFields effect={effect} set={(k, v) => set(index, k, v)} />
        </div>
      ))}
    </InspectorSection>
  );
}, samePlacelessProps);

function EffectFields({
  effect,
  set,
}: {
  effect: Record<string, Json>;
  set: (key: string, value: Json) => void;
}) {
  const colour = (key: string, fallback: string, label?: string) => (
    <Row label={label}>
      <ColourBox value={effect[key] ?? fallback} onChange={(c) => set(key, c)} />
    </Row>
  );
  switch (effect.type) {
    case "dropShadow":
      return (
        <>
          {colour("color", "#000000")}
          <Row label="Strength">
            <NumberBox
              value={num(effect.opacity, 0.6) * 100}
              min={0}
              max={100}
              suffix="%"
              onChange={(v) => set("opacity", v / 100)}
            />
          </Row>
          <Row label="Softness">
            <NumberBox value={num(effect.blur, 6)} min={0.1} onChange={(v) => set("blur", v)} />
          </Row>
          <Row label="Distance">
            <NumberBox
              value={num(effect.distance, 4)}
              min={0}
              onChange={(v) => set("distance", v)}
            />
          </Row>
          <Row label="Angle">
            <NumberBox
              value={num(effect.angle, 90)}
              step={15}
              suffix="°"
              onChange={(v) => set("angle", v)}
            />
          </Row>
        </>
      );
    case "blur":
      return (
        <SliderRow
          label="Blur"
          min={0}
          max={40}
          step={0.5}
          value={num(effect.sigma, 4)}
          onChange={(v) => set("sigma", v)}
        />
      );
    case "fill":
      return colour("color", "#ffffff");
    case "tint":
      return (
        <>
          {colour("black", "#000000")}
          {colour("white", "#ffffff")}
          <SliderRow
            label="Intensity"
            min={0}
            max={100}
            step={1}
            value={num(effect.intensity, 100)}
            format={(v) => `${v}%`}
            onChange={(v) => set("intensity", v)}
          />
        </>
      );
    case "tritone":
      return (
        <>
          {colour("shadow", "#000000")}
          {colour("midtone", "#808080")}
          {colour("highlight", "#ffffff")}
        </>
      );
    default:
      return null;
  }
}

const MovementSection = memo(function MovementSection({
  layer,
  change,
}: {
  layer: Layer;
  change: ChangeLayer;
}) {
  // What it shows of the project: its controls and its blocks' meters.
  const parameters = useStudio((s) => s.project?.parameters);
  const graph = useStudio((s) => s.project?.graph);
  const modules = useStudio((s) => s.modules);
  const project = useMemo<Project>(() => ({ parameters, graph }), [parameters, graph]);
  const controls = controlsOf(project);
  const bind: Record<string, Record<string, Json>> = isObject(layer.bind) ? layer.bind : {};
  const unbound = bindableProperties.filter(([key]) => !isObject(bind[key]));
  const meters = meterSources(project, modules);
  const add =
    unbound.length > 0 && controls.length > 0 ? (
      <select
        className="add-menu"
        value=""
        onChange={(event) => {
          const property = event.target.value;
          if (!property) return;
          change(null, (l) => {
            if (!isObject(l.bind)) l.bind = {};
            l.bind[property] = newBinding(property, project);
          });
        }}
      >
        <option value="">{`+ ${translate("Add")}`}</option>
        {unbound.map(([key, label]) => (
          <option key={key} value={key}>
            {translate(label)}
          </option>
        ))}
      </select>
    ) : undefined;
  const setBinding = (
    property: string,
    key: string | null,
    next: (b: Record<string, Json>) => Record<string, Json>,
  ) =>
    change(key === null ? null : `bind.${property}.${key}`, (l) => {
      if (isObject(l.bind) && isObject(l.bind[property])) l.bind[property] = next(l.bind[property]);
    });
  return (
    <InspectorSection title="Movement" right={add}>
      {Object.keys(bind).length === 0 && (
        <p className="hint">
          {translate("Make this layer move, fade or appear with a control or the sound level.")}
        </p>
      )}
      {bindableProperties
        .filter(([key]) => isObject(bind[key]))
        .map(([property, label]) => {
          const binding = bind[property] as Record<string, Json>;
          const source =
            typeof binding.param === "string"
              ? `param:${binding.param}`
              : `meter:${typeof binding.meter === "string" ? binding.meter : "out.peak"}`;
          const followed = controls.find((c) => c.id === binding.param);
          const percent = property === "opacity";
          const suffix = percent ? "%" : property === "rotation" ? "°" : undefined;
          const factor = percent ? 100 : 1;
          return (
            <div className="binding" key={property}>
              <header>
                <span>{translate(label)}</span>
                <button
                  className="ghost icon"
                  title={translate("Remove")}
                  onClick={() =>
                    change(null, (l) => {
                      delete l.bind[property];
                      if (Object.keys(l.bind).length === 0) delete l.bind;
                    })
                  }
                >
                  ×
                </button>
              </header>
              <Row label="Follows">
                <Select
                  value={source}
                  groups={[
                    {
                      label: "Controls",
                      options: controls.map((c) => [`param:${c.id}`, c.name ?? c.id]),
                    },
                    {
                      label: "Sound level",
                      options: meters.map(([v, l]) => [`meter:${v}`, translate(l)]),
                    },
                  ]}
                  onChange={(choice) => {
                    const [kind, ...rest] = choice.split(":");
                    const id = rest.join(":");
                    setBinding(property, null, (b) =>
                      rebind(b, kind === "param" ? { param: id } : { meter: id }),
                    );
                  }}
                />
              </Row>
              {property === "visible" ? (
                <Row label="Visible when">
                  {followed && Array.isArray(followed.labels) ? (
                    <Select
                      value={String(num(binding.equals, 1))}
                      options={followed.labels.map((text: string, i: number) => [
                        String(num(followed.min, 0) + i),
                        text,
                      ])}
                      onChange={(v) =>
                        setBinding(property, "equals", (b) => ({ ...b, equals: Number(v) }))
                      }
                    />
                  ) : (
                    <NumberBox
                      value={num(binding.equals, 1)}
                      onChange={(v) => setBinding(property, "equals", (b) => ({ ...b, equals: v }))}
                    />
                  )}
                </Row>
              ) : (
                <div className="grid-2">
                  <Row label="At minimum">
                    <NumberBox
                      value={num(binding.from, 0) * factor}
                      suffix={suffix}
                      onChange={(v) =>
                        setBinding(property, "from", (b) => ({ ...b, from: v / factor }))
                      }
                    />
                  </Row>
                  <Row label="At maximum">
                    <NumberBox
                      value={num(binding.to, 1) * factor}
                      suffix={suffix}
                      onChange={(v) =>
                        setBinding(property, "to", (b) => ({ ...b, to: v / factor }))
                      }
                    />
                  </Row>
                </div>
              )}
            </div>
          );
        })}
    </InspectorSection>
  );
}, samePlacelessProps);

const ArrangeSection = memo(function ArrangeSection({ path }: { path: string }) {
  const { store, platform } = useServices();
  const arrange = (how: Reorder) => {
    let moved: string | undefined;
    store.getState().edit(
      (project) => {
        moved = reorderLayer(project.gui, path, how);
      },
      { live: true },
    );
    store.getState().selectLayer(moved ?? null);
  };
  return (
    <InspectorSection title="Arrange">
      <div className="arrange">
        <button title={translate("Bring to front")} onClick={() => arrange("front")}>
          {translate("To front")}
        </button>
        <button onClick={() => arrange("up")}>{translate("Forward")}</button>
        <button onClick={() => arrange("down")}>{translate("Backward")}</button>
        <button title={translate("Send to back")} onClick={() => arrange("back")}>
          {translate("To back")}
        </button>
        <button
          onClick={() => {
            let copy: string | undefined;
            store
              .getState()
              .edit((project) => void (copy = duplicateLayer(project.gui, path)), { live: true });
            store.getState().selectLayer(copy ?? null);
          }}
        >
          {`${translate("Duplicate")} ${shortcutLabel("⌘D", platform)}`}
        </button>
        <button
          className="danger"
          onClick={() => {
            store.getState().edit((project) => removeLayer(project.gui, path), { live: true });
            store.getState().selectLayer(null);
          }}
        >
          {`${translate("Delete")} ⌫`}
        </button>
      </div>
    </InspectorSection>
  );
});
