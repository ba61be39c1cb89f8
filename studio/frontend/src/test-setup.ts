import { loadAllLanguages } from "./i18n/language";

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

// The language tables, which the page loads as each language is first wanted,
// are all here for the tests that switch languages at once (lazyLanguages.test.ts
// shows the loading itself).
await loadAllLanguages();
