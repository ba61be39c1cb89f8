// A control's value in the preview engine as screens follow it: a selector of
// the one number, so a move of one control redraws only what shows that control;
// or, for what moves on every turn, the value handed straight to the page
// without drawing anything again.
import { useCallback, useLayoutEffect, useRef } from "react";
import { useServices, useStudio } from "../frame/context";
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

/** Calls `show` with each new value of a control; answers the function that stops it. */
export type ValueFollow = (show: (value: number) => void) => () => void;

/** The control's value now, read at a drawing without drawing again when it moves. */
export function useControlValueNow(control: Control): number {
  const { store } = useServices();
  return currentValue(control, store.getState().paramValues);
}

/** The follower of a control's value in the store, the same as long as the control is. */
export function useControlFollow(control: Control): ValueFollow {
  const { store } = useServices();
  return useCallback(
    (show) => {
      let last = currentValue(control, store.getState().paramValues);
      return store.subscribe((state) => {
        const value = currentValue(control, state.paramValues);
        if (Object.is(value, last)) return;
        last = value;
        show(value);
      });
    },
    [store, control],
  );
}

/**
 * Calls `apply` with the control's value after each drawing and at each move
 * of the value, which draws nothing again: `apply` writes what follows the
 * value straight into the page.
 */
export function useControlValueEffect(control: Control, apply: (value: number) => void): void {
  const now = useControlValueNow(control);
  const follow = useControlFollow(control);
  const latest = useRef(apply);
  latest.current = apply;
  useLayoutEffect(() => latest.current(now));
  useLayoutEffect(() => follow((value) => latest.current(value)), [follow]);
}

/**
 * Writes a text that follows a value into an element: into its one text node
 * when it has one, which stays, so the page only has that text to lay out again.
 */
export function writeText(element: HTMLElement | null, text: string): void {
  if (!element) return;
  const node = element.firstChild;
  if (node instanceof Text && node.nextSibling === null) {
    if (node.nodeValue !== text) node.nodeValue = text;
  } else element.textContent = text;
}
