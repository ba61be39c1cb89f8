import { afterEach, describe, expect, it, vi } from "vitest";
import {
  readFlag,
  readJson,
  readNumber,
  readString,
  removeKey,
  writeFlag,
  writeJson,
  writeNumber,
  writeText,
} from "./storage";

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("storage", () => {
  it("keeps texts, flags, numbers and lists in their text forms", () => {
    writeFlag("orvane.dawFollow", true);
    writeNumber("orvane.tempo", 104.5);
    writeJson("orvane.recent", ["a", "b"]);
    expect(localStorage.getItem("orvane.dawFollow")).toBe("1");
    expect(localStorage.getItem("orvane.tempo")).toBe("104.5");
    expect(readFlag("orvane.dawFollow", false)).toBe(true);
    expect(readNumber("orvane.tempo", 0)).toBe(104.5);
    expect(readJson("orvane.recent", [])).toEqual(["a", "b"]);
    writeFlag("orvane.dawFollow", false);
    expect(readFlag("orvane.dawFollow", true)).toBe(false);
  });

  it.each([
    ["a flag that is neither 1 nor 0", "orvane.f", "yes", () => readFlag("orvane.f", true), true],
    ["a number that is not one", "orvane.n", "12px", () => readNumber("orvane.n", 7), 7],
    ["an empty number", "orvane.n", " ", () => readNumber("orvane.n", 7), 7],
    ["JSON that does not parse", "orvane.j", "[1,", () => readJson("orvane.j", [9]), [9]],
  ])("%s reads as the default", (_name, key, stored, read, expected) => {
    writeText(key, stored);
    expect(read()).toEqual(expected);
  });

  it("a storage that throws on every call gives defaults and no exception", () => {
    const throwing = new Proxy(
      {},
      {
        get() {
          throw new DOMException("denied", "SecurityError");
        },
      },
    );
    vi.stubGlobal("localStorage", throwing);
    expect(() => writeText("orvane.a", "x")).not.toThrow();
    expect(() => writeFlag("orvane.b", true)).not.toThrow();
    expect(() => removeKey("orvane.a")).not.toThrow();
    expect(readString("orvane.a", "d")).toBe("d");
    expect(readFlag("orvane.b", false)).toBe(false);
    expect(readNumber("orvane.tempo", 104)).toBe(104);
    expect(readJson("orvane.recent", [])).toEqual([]);
  });

  it("a storage whose very lookup throws gives defaults", () => {
    const spy = vi.spyOn(globalThis, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(readNumber("orvane.tempo", 104)).toBe(104);
    expect(() => writeNumber("orvane.tempo", 1)).not.toThrow();
    spy.mockRestore();
  });
});
