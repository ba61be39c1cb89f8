import { describe, expect, it } from "vitest";
import { CONTACT_EMAIL } from "../config/sites";
import {
  asProgress,
  exportErrorText,
  homeShort,
  installErrorText,
  macExportStageText,
  parentFolder,
  windowsErrorText,
  zipName,
} from "./texts";

const at = (stage: string, done = 0, total = 0, position = 0) => ({
  stage,
  done,
  total,
  position,
});

describe("the Mac export's button while it runs", () => {
  it.each([
    [at("uploading", 1, 3), "Sending your files… 33%"],
    [at("uploading", 2, 3), "Sending your files… 66%"],
    [at("uploading", 3, 3), "Sending your files… 100%"],
    [at("uploading", 5, 0), "Sending your files…"],
    [at("queued", 0, 0, 2), "In line: 2 ahead of you"],
    [at("queued"), "Starting…"],
    [at("signing"), "Signing…"],
    [at("notarizing"), "Apple is checking it…"],
    [at("packing"), "Almost done…"],
    [at("assembling"), "Almost done…"],
    [at("building"), "Making it…"],
    [at("stapling"), "Starting…"],
    [null, "Starting…"],
  ])("%j reads %s", (progress, words) => {
    expect(macExportStageText(progress)).toBe(words);
  });

  it("keeps what an event carries, and reads a broken payload as no numbers", () => {
    expect(asProgress({ stage: "queued", done: 0, total: 0, position: 4 })).toEqual(
      at("queued", 0, 0, 4),
    );
    expect(asProgress({ stage: 7, total: "x" })).toEqual(at(""));
    expect(asProgress("uploading")).toBeNull();
  });
});

describe("the failures of the exports and the install", () => {
  it.each([
    ["offline", "No connection to Orvane. Check your internet and try again."],
    ["signed_out", "Sign in to Orvane to make the Mac plugin."],
    ["busy", "Another of your plugins is being made. Try again when it is done."],
    ["studio_version", "Orvane's server needs a newer Orvane Studio: update it, then try again."],
    ["quota", `You have sent too many files this month. Write to ${CONTACT_EMAIL}.`],
    ["damaged", "The signed plugin did not arrive intact. Try again."],
    ["timeout", "It is taking too long. Try again later."],
    ["in_use", "The plugin is open in your DAW: close it there (or quit the DAW), then try again."],
    ...["sign_failed", "notarize_failed", "build_failed", "server"].map((code) => [
      code,
      `Orvane's server could not finish your plugin. Try again; if it happens again, write to ${CONTACT_EMAIL}.`,
    ]),
    [
      "taken",
      `Another Orvane account already uses this plugin's identifier. Write to ${CONTACT_EMAIL} and we will sort it out.`,
    ],
    ["The project has a file named “a:b”.", "The project has a file named “a:b”."],
    ["Offline", "Offline"],
    ["offline ", "offline "],
  ])("the Mac export's %j reads %j", (code, sentence) => {
    expect(exportErrorText(code)).toBe(sentence);
  });

  it("words the Windows export's own codes and passes every other text on", () => {
    expect(windowsErrorText("signed_out")).toBe("Sign in to Orvane to make the Windows plugin.");
    expect(windowsErrorText("offline")).toBe(exportErrorText("offline"));
    for (const text of ["busy", "quota", "No space left on device (os error 28)"])
      expect(windowsErrorText(text)).toBe(text);
  });

  it("words only in_use for the install, which answers plain sentences otherwise", () => {
    expect(installErrorText("in_use")).toBe(exportErrorText("in_use"));
    expect(installErrorText("offline")).toBe("offline");
    expect(installErrorText("Permission denied")).toBe("Permission denied");
  });
});

describe("paths on screen", () => {
  it.each([
    ["/Users/ann/x.zip", "~/x.zip"],
    ["/home/ann/x.zip", "~/x.zip"],
    ["/home/ann", "~"],
    ["/home/annex/Music/x.zip", "~/Music/x.zip"],
    ["/Volumes/Users/ann/x.zip", "/Volumes/Users/ann/x.zip"],
    ["/tmp/home/ann/x.zip", "/tmp/home/ann/x.zip"],
    ["C:\\Users\\ann\\x.zip", "C:\\Users\\ann\\x.zip"],
  ])("%s is shown as %s", (path, shown) => {
    expect(homeShort(path)).toBe(shown);
  });

  it.each([
    ["/home/ann/Desktop/x.zip", "/home/ann/Desktop"],
    ["C:\\Users\\ann\\x.zip", "C:\\Users\\ann"],
    ["/x.zip", "/"],
    ["x.zip", "x.zip"],
  ])("%s lies in %s", (path, folder) => {
    expect(parentFolder(path)).toBe(folder);
  });

  it.each([
    ["Fuzz", "Windows", "Fuzz (Windows).zip"],
    ["  Fuzz ", "Mac", "Fuzz (Mac).zip"],
    ["", "Windows", "Plugin (Windows).zip"],
    ["   ", "Mac", "Plugin (Mac).zip"],
  ] as const)("%j proposes the %s zip %s", (name, platform, file) => {
    expect(zipName(name, platform)).toBe(file);
  });
});
