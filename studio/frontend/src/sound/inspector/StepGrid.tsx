// The step sequence of a modulator: sixteen bars, drawn by pressing and
// dragging across them.
import { useRef, type PointerEvent as ReactPointerEvent } from "react";
import { translate } from "../../i18n/language";
import { settingValue } from "../../model/catalogue";
import type { Json, ModuleDescriptor, SettingDescriptor } from "../../model/types";
import { useServices } from "../../frame/context";
import { MOD_COLOR } from "./modulation";
import { setBlockSetting } from "./setting";

export const STEP_CELLS = 16;

export interface StepPoint {
  index: number;
  value: number;
}

/** The cell and value under a point of the grid, or null past the steps in use. */
export function stepAt(
  x: number,
  y: number,
  box: { left: number; top: number; width: number; height: number },
  count: number,
): StepPoint | null {
  const index = Math.floor(((x - box.left) / box.width) * STEP_CELLS);
  if (index < 0 || index >= count) return null;
  const raw = 1 - (y - box.top) / box.height;
  return { index, value: Math.round(Math.min(1, Math.max(0, raw)) * 20) / 20 };
}

export function StepGrid({ node, descriptor }: { node: Json; descriptor: ModuleDescriptor }) {
  const { api, store } = useServices();
  const grid = useRef<HTMLDivElement>(null);
  const find = (name: string): SettingDescriptor | undefined =>
    descriptor.params.find((p) => p.name === name);
  const stepsSetting = find("steps");
  const count = stepsSetting ? Math.round(settingValue(node, stepsSetting)) : STEP_CELLS;

  // The last cell and value written in this drag: moving within a cell sends nothing new.
  const last = useRef<StepPoint | null>(null);
  const write = (event: { clientX: number; clientY: number }) => {
    const element = grid.current;
    if (!element) return;
    const point = stepAt(event.clientX, event.clientY, element.getBoundingClientRect(), count);
    const setting = point ? find(`step${point.index + 1}`) : undefined;
    if (!point || !setting) return;
    if (last.current?.index === point.index && last.current.value === point.value) return;
    last.current = point;
    void setBlockSetting({ api, store }, node.id, setting, point.value);
  };

  const press = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    last.current = null;
    write(event);
    const move = (e: PointerEvent) => write(e);
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  return (
    <div className="field">
      <label>{translate("Steps")}</label>
      <div className="step-grid" ref={grid} onPointerDown={press}>
        {Array.from({ length: STEP_CELLS }, (_, i) => {
          const setting = find(`step${i + 1}`);
          const height = setting ? settingValue(node, setting) : 0;
          return (
            <div key={i} className={i >= count ? "step off" : "step"}>
              <span style={{ height: `${height * 100}%`, background: MOD_COLOR }} />
            </div>
          );
        })}
      </div>
    </div>
  );
}
