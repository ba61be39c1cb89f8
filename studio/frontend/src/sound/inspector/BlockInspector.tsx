// The right pane of the Sound tab: the selected block's name, its settings,
// what moves them, the panels of its type, its place in the chain and its
// removal.
import { translate } from "../../i18n/language";
import { catalogueEntry, settingValue } from "../../model/catalogue";
import { parseConnection } from "../../model/connection";
import { memo } from "react";
import {
  connectionsOf,
  nodesOf,
  type Json,
  type ModuleDescriptor,
  type Project,
  type SettingDescriptor,
} from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import { BlockIcon, blockBlurb, blockLabel, settingVisible } from "../catalogue";
import { DspEditor } from "../dsp/DspEditor";
import { EqCurve } from "../eq/EqCurve";
import { chainNeighbour, moveInChain, removeBlock, takeOutOfChain } from "../graph";
import { AssetField } from "./AssetField";
import { ChoiceField, SettingKnob } from "./fields";
import { FollowerSource } from "./FollowerSource";
import { ModulatorPanel } from "./ModulatorPanel";
import { useMeterValue } from "./poll";
import { SidechainField, SidechainKick } from "./Sidechain";
import { StepGrid } from "./StepGrid";
import { TempoSyncBox } from "./TempoSyncBox";
import "./inspector.css";
import { SynthSummary } from "../synth/SynthSummary";

export const METER_POLL_MS = 50;
const GR_COLOR = "#b48cff";

/** Settings a type never shows as knobs or menus: its own panels show them. */
function hiddenForType(type: string, setting: string): boolean {
  if (type === "filter" || type === "dsp") return true;
  return type === "modulator" && /^step\d+$/.test(setting);
}

/** The settings the inspector shows for a block: listed, not hidden, visible for its choices. */
export function visibleSettings(node: Json, descriptor: ModuleDescriptor): SettingDescriptor[] {
  const type = String(node.type);
  const choiceOf = (name: string) => {
    const setting = descriptor.params.find((p) => p.name === name);
    const choices = setting?.choices ?? [];
    if (!setting || choices.length === 0) return undefined;
    return choices[Math.round(settingValue(node, setting))];
  };
  return descriptor.params.filter(
    (p) => !hiddenForType(type, p.name) && settingVisible(type, p.name, choiceOf),
  );
}

/** The current choice of a block's setting by name, or undefined. */
function choiceName(node: Json, descriptor: ModuleDescriptor, name: string): string | undefined {
  const setting = descriptor.params.find((p) => p.name === name);
  if (!setting?.choices?.length) return undefined;
  return setting.choices[Math.round(settingValue(node, setting))];
}

/** The block's title, as its own label or its type's. */
const titleOf = (node: Json) =>
  typeof node.label === "string" && node.label !== "" ? node.label : blockLabel(String(node.type));

const Header = memo(function Header({
  id,
  type,
  label,
  editable,
}: {
  id: string;
  type: string;
  label: string;
  editable: boolean;
}) {
  const { store } = useServices();
  return (
    <header className="inspector-head">
      <BlockIcon type={type} size={36} />
      {editable ? (
        <input
          className="title-input"
          value={label}
          spellCheck={false}
          onChange={(e) => {
            const text = e.target.value;
            store.getState().edit(
              (project) => {
                const block = nodesOf(project).find((n) => n?.id === id);
                if (block) block.label = text;
              },
              { coalesce: `label:${id}`, live: true },
            );
          }}
        />
      ) : (
        <h3>{blockLabel(type)}</h3>
      )}
    </header>
  );
});

const RemoveButton = memo(function RemoveButton({ id }: { id: string }) {
  const { store } = useServices();
  const modules = useStudio((s) => s.modules);
  return (
    <button
      className="danger wide remove-block"
      onClick={() => {
        store.getState().edit((project) => removeBlock(project, id, modules));
        store.getState().selectNode(null);
      }}
    >
      {translate("Remove block")}
    </button>
  );
});

/** Where the block can move in the chain: redrawn only when that changes. */
function chainState(project: Project | null, id: string): string {
  if (project === null) return "";
  const earlier = chainNeighbour(project, id, -1) !== null;
  const later = chainNeighbour(project, id, 1) !== null;
  const connected = connectionsOf(project).some((c) => {
    const link = parseConnection(c);
    return link.from === id || link.to === id;
  });
  return [earlier, later, connected].map((on) => (on ? "1" : "0")).join("");
}

const ChainButtons = memo(function ChainButtons({ id }: { id: string }) {
  const { store } = useServices();
  const state = useStudio((s) => chainState(s.project, id));
  if (state === "") return null;
  const [earlier, later, connected] = [...state].map((on) => on === "1");
  const move = (direction: -1 | 1) =>
    store.getState().edit((draft) => void moveInChain(draft, id, direction));
  return (
    <div className="field chain">
      <label>{translate("Position in the chain")}</label>
      <div className="row">
        <button disabled={!earlier} onClick={() => move(-1)}>
          {"‹ "}
          {translate("Earlier")}
        </button>
        <button disabled={!later} onClick={() => move(1)}>
          {translate("Later")}
          {" ›"}
        </button>
      </div>
      <button
        className="wide"
        disabled={!connected}
        onClick={() => store.getState().edit((draft) => takeOutOfChain(draft, id))}
      >
        {translate("Take out of the chain")}
      </button>
    </div>
  );
});

function GainReduction({ value }: { value: number }) {
  return (
    <div className="field gr-meter">
      <label>
        {translate("Gain reduction")} {`${value.toFixed(1)} dB`}
      </label>
      <div className="bar">
        <span style={{ width: `${Math.min(100, (value / 24) * 100)}%`, background: GR_COLOR }} />
      </div>
    </div>
  );
}

function BlockBody({ node, descriptor }: { node: Json; descriptor: ModuleDescriptor }) {
  const { api } = useServices();
  const type = String(node.type);
  const id: string = node.id;
  const meters = descriptor.meters ?? [];
  const meter = useMeterValue(api, meters.length > 0 ? `${id}.${meters[0]}` : null, METER_POLL_MS);
  const plain = type !== "synth" && type !== "filter" && type !== "dsp";
  const shown = plain ? visibleSettings(node, descriptor) : [];
  const choices = shown.filter((p) => (p.choices?.length ?? 0) > 0);
  const knobs = shown.filter((p) => (p.choices?.length ?? 0) === 0);
  const kind = choiceName(node, descriptor, "kind");
  return (
    <div className="inspector">
      <Header id={id} type={type} label={titleOf(node)} editable />
      {type === "synth" && <SynthSummary id={id} />}
      {type === "filter" && <EqCurve node={node} settings={descriptor.params} />}
      {type === "dsp" && <DspEditor node={node} />}
      {plain && (
        <>
          {choices.map((p) => (
            <ChoiceField
              key={p.name}
              id={id}
              type={type}
              setting={p}
              current={Math.round(settingValue(node, p))}
            />
          ))}
          {type === "modulator" && kind === "follower" && <FollowerSource node={node} />}
          {type === "modulator" && kind === "steps" && (
            <StepGrid node={node} descriptor={descriptor} />
          )}
          {knobs.length > 0 && (
            <div className="knob-grid">
              {knobs.map((p) => (
                <SettingKnob
                  key={p.name}
                  id={id}
                  type={type}
                  setting={p}
                  value={settingValue(node, p)}
                />
              ))}
            </div>
          )}
        </>
      )}
      {type === "modulator" && <ModulatorPanel node={node} />}
      {type === "amp" && choiceName(node, descriptor, "source") === "captured" && (
        <AssetField node={node} field="nam" label={translate("Amp capture")} kind="capture" />
      )}
      {type === "amp" && choiceName(node, descriptor, "cab") === "file" && (
        <AssetField
          node={node}
          field="cab"
          label={translate("Cabinet impulse response")}
          kind="audio"
        />
      )}
      {type === "reverb" &&
        choiceName(node, descriptor, "mode") === "convolution" &&
        choiceName(node, descriptor, "space") === "file" && (
          <AssetField node={node} field="ir" label={translate("Impulse response")} kind="audio" />
        )}
      {type === "compressor" && choiceName(node, descriptor, "mode") !== "limiter" && (
        <SidechainField id={id} />
      )}
      <TempoSyncBox block={id} />
      {meters.includes("gr") && <GainReduction value={meter} />}
      <ChainButtons id={id} />
      <RemoveButton id={id} />
    </div>
  );
}

export function BlockInspector() {
  const modules = useStudio((s) => s.modules);
  const selected = useStudio((s) => s.selectedNode);
  // The selected block alone: an edit of another block or of the rest of the project draws nothing here.
  const node: Json | undefined = useStudio((s) =>
    s.project === null || selected === null
      ? undefined
      : nodesOf(s.project).find((n) => n?.id === selected),
  );
  if (!node)
    return <p className="hint inspector-empty">{translate("Select a block to adjust it.")}</p>;
  const type = String(node.type);
  if (type === "sidechain")
    return (
      <div className="inspector">
        <Header id={node.id} type={type} label={titleOf(node)} editable={false} />
        <p className="hint">{blockBlurb(type)}</p>
        <p className="hint">
          {translate(
            "Cable it into a block's Sidechain input, or into a modulator to follow it. In your DAW, send a track to this plugin's sidechain.",
          )}
        </p>
        <SidechainKick />
        <RemoveButton id={node.id} />
      </div>
    );
  if (type === "input" || type === "output")
    return (
      <div className="inspector">
        <Header id={node.id} type={type} label={titleOf(node)} editable={false} />
        <p className="hint">{blockBlurb(type)}</p>
      </div>
    );
  const descriptor = catalogueEntry(modules, type);
  if (!descriptor) return null;
  return <BlockBody key={node.id} node={node} descriptor={descriptor} />;
}
