// A control's value in the preview engine as screens follow it: a selector of
// the one number, so a move of one control redraws only what shows that control.
import { useStudio } from "../frame/context";
import type { Control } from "../model/types";
import { currentValue, isStepped, optionIndex } from "./model";

export function useControlValue(control: Control): number {
  return useStudio((s) => currentValue(control, s.paramValues));
}

/** The option a stepped control is on (-1 for a continuous one): redraws only when it changes. */
export function useControlOption(control: Control): number {
  return useStudio((s) =>
    isStepped(control) ? optionIndex(control, currentValue(control, s.paramValues)) : -1,
  );
}
