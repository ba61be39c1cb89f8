// The EQ block's panel: the summed response of its bands with a numbered dot
// per band to drag, band tabs, and the selected band's shape and knobs.
import {
  useEffect,
  useMemo,
  useState,
  type MouseEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { translate } from "../../i18n/language";
import { controlForSetting, settingValue } from "../../model/catalogue";
import { nodesOf, type Json, type SettingDescriptor } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";
import { choiceLabel } from "../catalogue";
import { SettingKnob } from "../inspector/fields";
import { setBlockSetting } from "../inspector/setting";
import { addBand, removeBand } from "./bands";
import {
  BAND_TYPES,
  EQ_H,
  EQ_W,
  MAX_BANDS,
  bandCount,
  bandSetting,
  curvePath,
  dbOfY,
  freqOfX,
  isGainBand,
  isSlopeBand,
  readBand,
  xOfFreq,
  yOfDb,
} from "./response";

export const EQ_COLOR = "#4fb3ff";
const SLOPES = ["12", "24", "48"];

/** A pointer position in drawing units. */
function drawingPoint(svg: SVGSVGElement, event: { clientX: number; clientY: number }) {
  const box = svg.getBoundingClientRect();
  return {
    x: box.width > 0 ? ((event.clientX - box.left) / box.width) * EQ_W : 0,
    y: box.height > 0 ? ((event.clientY - box.top) / box.height) * EQ_H : 0,
  };
}

export interface EqCurveProps {
  node: Json;
  settings: readonly SettingDescriptor[];
}

export function EqCurve({ node, settings }: EqCurveProps) {
  const { api, store } = useServices();
  const project = useStudio((s) => s.project);
  const [selected, setSelected] = useState(0);
  const id: string = node.id;
  const n = bandCount(node, settings);
  const band = Math.min(selected, n - 1);
  const bands = useMemo(
    () => Array.from({ length: n }, (_, i) => readBand(node, settings, i)),
    [node, settings, n],
  );
  const path = useMemo(() => curvePath(bands), [bands]);
  useEffect(() => setSelected(0), [id]);

  const set = (setting: SettingDescriptor, value: number) =>
    void setBlockSetting({ api, store }, id, setting, value);
  const bound = (i: number, field: string) =>
    project !== null &&
    controlForSetting(project, id, bandSetting(settings, i, field).name) !== undefined;

  const add = (at?: { freq: number; gain: number }) => {
    if (n >= MAX_BANDS) return;
    let index = -1;
    store.getState().edit((draft) => {
      index = addBand(draft, id, settings, at);
    });
    if (index >= 0) setSelected(index);
  };

  const remove = () => {
    let next = band;
    store.getState().edit((draft) => {
      next = removeBand(draft, id, settings, band);
    });
    setSelected(next);
  };

  const dragDot = (i: number) => (event: ReactPointerEvent<SVGGElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    setSelected(i);
    const svg = event.currentTarget.ownerSVGElement;
    if (!svg) return;
    const move = (e: PointerEvent) => {
      const { x, y } = drawingPoint(svg, e);
      set(bandSetting(settings, i, "freq"), Math.round(freqOfX(x)));
      // The band's type as it is now: the drag may outlast a change of shape.
      const now = nodesOf(store.getState().project ?? {}).find((b) => b?.id === id);
      const type = readBand(now, settings, i).type;
      const db = dbOfY(y);
      if (isGainBand(type)) set(bandSetting(settings, i, "gain"), Math.round(db * 10) / 10);
      else if (isSlopeBand(type)) {
        const q = Math.min(18, Math.max(0.1, 0.707 * 2 ** (db / 6)));
        set(bandSetting(settings, i, "q"), Math.round(q * 100) / 100);
      }
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  const onDoubleClick = (event: MouseEvent<SVGSVGElement>) => {
    if (n >= MAX_BANDS) return;
    const { x, y } = drawingPoint(event.currentTarget, event);
    add({ freq: Math.round(freqOfX(x)), gain: Math.round(dbOfY(y)) });
  };

  const current = bands[band] ?? bands[0];
  const typeSetting = bandSetting(settings, band, "type");
  const slopeSetting = bandSetting(settings, band, "slope");
  const knob = (field: string) => {
    const setting = bandSetting(settings, band, field);
    return (
      <SettingKnob
        id={id}
        type={String(node.type)}
        setting={setting}
        value={settingValue(node, setting)}
        color={EQ_COLOR}
      />
    );
  };

  return (
    <div className="eq">
      <svg
        className="eq-curve"
        viewBox={`0 0 ${EQ_W} ${EQ_H}`}
        preserveAspectRatio="none"
        onDoubleClick={onDoubleClick}
      >
        {[100, 1000, 10000].map((f) => (
          <line key={f} className="eq-grid" x1={xOfFreq(f)} x2={xOfFreq(f)} y1={0} y2={EQ_H} />
        ))}
        {[-12, 0, 12].map((db) => (
          <line
            key={db}
            className={db === 0 ? "eq-grid zero" : "eq-grid"}
            x1={0}
            x2={EQ_W}
            y1={yOfDb(db)}
            y2={yOfDb(db)}
          />
        ))}
        <path d={`${path} L${EQ_W} ${yOfDb(0)} L0 ${yOfDb(0)} Z`} fill={EQ_COLOR} opacity={0.12} />
        <path className="eq-line" d={path} fill="none" stroke={EQ_COLOR} strokeWidth={2} />
        {bands.map((b, i) => {
          const cx = xOfFreq(b.freq);
          const cy = yOfDb(isGainBand(b.type) ? b.gain : 0);
          return (
            <g
              key={i}
              className={i === band ? "eq-dot on" : "eq-dot"}
              onPointerDown={dragDot(i)}
              onDoubleClick={(e) => e.stopPropagation()}
            >
              <circle cx={cx} cy={cy} r={9} />
              <text x={cx} y={cy + 3.5} textAnchor="middle">
                {i + 1}
              </text>
            </g>
          );
        })}
      </svg>
      <p className="hint">
        {translate("Drag a number to move its band. Double-click the curve to add one.")}
      </p>
      <div className="eq-tabs">
        {bands.map((_, i) => (
          <button key={i} className={i === band ? "tab on" : "tab"} onClick={() => setSelected(i)}>
            {i + 1}
          </button>
        ))}
        <button
          className="ghost add-band"
          title={translate("Add a band")}
          aria-label={translate("Add a band")}
          disabled={n >= MAX_BANDS}
          onClick={() => add()}
        >
          +
        </button>
      </div>
      {current && (
        <div className="eq-band">
          <div className="field">
            <label>{translate("Shape")}</label>
            <select
              value={BAND_TYPES.indexOf(current.type)}
              disabled={bound(band, "type")}
              onChange={(e) => set(typeSetting, Number(e.target.value))}
            >
              {BAND_TYPES.map((t, i) => (
                <option key={t} value={i}>
                  {choiceLabel("filter", typeSetting.name, t)}
                </option>
              ))}
            </select>
          </div>
          {isSlopeBand(current.type) && (
            <div className="field">
              <label>{translate("Steepness")}</label>
              <div className="options" role="radiogroup">
                {SLOPES.map((slope, i) => (
                  <button
                    key={slope}
                    role="radio"
                    aria-checked={current.slope === i}
                    className={current.slope === i ? "option on" : "option"}
                    disabled={bound(band, "slope")}
                    onClick={() => set(slopeSetting, i)}
                  >
                    {choiceLabel("filter", slopeSetting.name, slope)}
                  </button>
                ))}
              </div>
            </div>
          )}
          <div className="knob-grid">
            {knob("freq")}
            {knob("q")}
            {isGainBand(current.type) && knob("gain")}
          </div>
          {n > 1 && (
            <button className="wide remove-band" onClick={remove}>
              {translate("Remove band {n}", { n: band + 1 })}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
