import { describe, expect, it } from "vitest";
import { Watched } from "./watched";

describe("a watched value", () => {
  it("tells its watchers of a new value only, until they stop watching", () => {
    const watched = new Watched({ x: 1 });
    const seen: number[] = [];
    const stop = watched.subscribe(() => seen.push(watched.get().x));
    const same = watched.get();
    watched.set((v) => v);
    expect(watched.get()).toBe(same);
    watched.set((v) => ({ x: v.x + 1 }));
    watched.set(() => ({ x: 2 }));
    stop();
    watched.set(() => ({ x: 9 }));
    expect(seen).toEqual([2, 2]);
    expect(watched.get()).toEqual({ x: 9 });
  });
});
