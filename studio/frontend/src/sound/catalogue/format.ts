// Setting values as text, and which settings move on a logarithmic scale or
// read as percentages.
import type { SettingDescriptor } from "../../model/types";

/** A setting whose range spans decades of Hz or time. */
export function isLogSetting(setting: SettingDescriptor): boolean {
  const min = setting.min ?? 0;
  const max = setting.max ?? 1;
  return min > 0 && max / min >= 50 && ["Hz", "ms", "s"].includes(setting.unit ?? "");
}

/** A unitless setting within -1..1 reads as a percentage. */
export function isPercentSetting(setting: SettingDescriptor): boolean {
  const min = setting.min ?? 0;
  const max = setting.max ?? 1;
  return min >= -1 && max <= 1 && max > min && !setting.unit;
}

export function formatValue(value: number, unit = "", decimals?: number): string {
  if (unit === "Hz" && Math.abs(value) >= 1000)
    return `${(value / 1000).toFixed(value >= 10000 ? 1 : 2)} kHz`;
  if (unit === "ms" && value >= 1000) return `${(value / 1000).toFixed(2)} s`;
  const places = decimals ?? (unit === "Hz" || unit === "%" ? 0 : Math.abs(value) < 10 ? 2 : 1);
  const number = value.toFixed(places);
  return unit ? `${number} ${unit}` : number;
}

export function formatSetting(setting: SettingDescriptor, value: number): string {
  const min = setting.min ?? 0;
  const max = setting.max ?? 1;
  if (isPercentSetting(setting)) return `${Math.round(value * 100)} %`;
  if (setting.name === "ratio") return `${value.toFixed(1)}:1`;
  if (!setting.unit && Number.isInteger(min) && Number.isInteger(max) && min >= 1)
    return String(Math.round(value));
  if (!setting.unit && min === 0 && max === 10) return value.toFixed(1);
  return formatValue(value, setting.unit ?? "");
}
