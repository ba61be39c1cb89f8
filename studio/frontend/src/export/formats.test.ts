import { afterEach, describe, expect, it } from "vitest";
import {
  FORMATS_KEY,
  asInstallStatus,
  installedDiffers,
  offeredFormats,
  storedFormats,
  toggleFormat,
} from "./formats";

afterEach(() => localStorage.clear());

describe("the formats to install", () => {
  it("are offered per desktop", () => {
    const ids = (platform: "mac" | "windows" | "linux") =>
      offeredFormats(platform).map((f) => f.id);
    expect(ids("mac")).toEqual(["au", "vst3", "clap"]);
    expect(ids("windows")).toEqual(["vst3", "clap"]);
    expect(ids("linux")).toEqual(["clap"]);
  });

  it.each([
    ["mac", '["clap", "au"]', ["clap", "au"]],
    ["windows", '["clap", "au"]', ["clap"]],
    ["linux", '["vst3", "clap"]', ["clap"]],
    ["mac", '["vst3", "vst3"]', ["vst3"]],
    ["mac", "[clap", ["au", "vst3", "clap"]],
    ["mac", "[]", ["au", "vst3", "clap"]],
    ["mac", '"clap"', ["au", "vst3", "clap"]],
    ["mac", '{"0": "clap"}', ["au", "vst3", "clap"]],
    ["windows", null, ["vst3", "clap"]],
    ["linux", null, ["clap"]],
  ] as const)("on %s, stored %s reads as %j", (platform, stored, chosen) => {
    if (stored !== null) localStorage.setItem(FORMATS_KEY, stored);
    expect(storedFormats(platform)).toEqual(chosen);
  });

  it("adds a ticked format at the end, drops an unticked one, and stores the list", () => {
    let chosen = toggleFormat(["clap"], "au");
    expect(chosen).toEqual(["clap", "au"]);
    expect(storedFormats("mac")).toEqual(["clap", "au"]);
    chosen = toggleFormat(toggleFormat(chosen, "clap"), "au");
    expect(chosen).toEqual([]);
    expect(localStorage.getItem(FORMATS_KEY)).toBe("[]");
    expect(storedFormats("mac")).toEqual(["au", "vst3", "clap"]);
  });
});

describe("the install status", () => {
  const answer = {
    installed: [["clap", "/home/ann/.clap/Fuzz.clap"]],
    liveLink: true,
    installedName: "Fuzz",
    installedVendor: "Ann",
    installedVersion: "1.0.0",
    engineOutdated: false,
  };

  it("is read from the back end's answer, and refused in another shape", () => {
    expect(asInstallStatus(answer)).toEqual(answer);
    expect(
      asInstallStatus({ installed: [["vst3"], ["clap", 4], ["au", "/a"]], installedName: 3 }),
    ).toEqual({
      installed: [["au", "/a"]],
      liveLink: false,
      installedName: null,
      installedVendor: null,
      installedVersion: null,
      engineOutdated: false,
    });
    expect(asInstallStatus(null)).toBeNull();
    expect(asInstallStatus({ installed: "clap" })).toBeNull();
  });

  it.each([
    [{ name: "Fuzz", vendor: "Ann", version: "1.0.0" }, false],
    [{ name: "Fuzz ", vendor: " Ann", version: "1.0.0 " }, false],
    [{ name: "Fuzz 2", vendor: "Ann", version: "1.0.0" }, true],
    [{ name: "Fuzz", vendor: "Bob", version: "1.0.0" }, true],
    [{ name: "Fuzz", vendor: "Ann", version: "1.0.1" }, true],
  ])("against %j the installed copy differs: %s", (product, differs) => {
    const status = asInstallStatus(answer);
    expect(status && installedDiffers(status, product)).toBe(differs);
  });

  it("reads a brand the installed copy lacks as an empty one", () => {
    const status = asInstallStatus({ ...answer, installedVendor: null });
    expect(status && installedDiffers(status, { name: "Fuzz", vendor: "", version: "1.0.0" })).toBe(
      false,
    );
  });
});
