// What the canvas's cables share with the canvas: the snap setting, the cable
// lit as a drop target and the hovered cable.
import { createContext } from "react";

export interface CanvasShared {
  snap: boolean;
  dropTarget: string | null;
  hovered: string | null;
  setHovered(id: string | null): void;
}

export const CanvasContext = createContext<CanvasShared>({
  snap: true,
  dropTarget: null,
  hovered: null,
  setHovered: () => undefined,
});
