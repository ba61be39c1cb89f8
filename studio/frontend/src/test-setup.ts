// What jsdom lacks and the graph canvas component asks for: a size observer
// (it never reports, as jsdom lays nothing out) and the transform matrix it
// reads the zoom from.
class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

globalThis.ResizeObserver ??= NoResizeObserver;

class PlainMatrix {
  m22: number;
  constructor(transform?: string) {
    const scale = /scale\(([\d.]+)\)/.exec(transform ?? "");
    this.m22 = scale ? Number(scale[1]) : 1;
  }
}

(globalThis as { DOMMatrixReadOnly?: unknown }).DOMMatrixReadOnly ??= PlainMatrix;
