// The studio's frame in chromium: the language settled before the first
// screen, the stored choice followed by the native menu, and the library.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/frame.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launchBrowser, openPage, startStudio } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

let browser;
let studio;
let page;
let commands;

before(async () => {
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com" }),
  ]);
  ({ page, commands } = await openPage(browser.context, studio));
});

after(async () => {
  await browser?.close();
  await studio?.stop();
});

describe("the frame", () => {
  it("starts in English on an English system, drawn after the language and the app's information", async () => {
    await page.waitForSelector(".library");
    assert.equal(await page.textContent(".library-title"), "My plugins");
    const names = commands.map((c) => c.command);
    // The information is asked while the language settles; the screen, which
    // asks for the projects, is drawn once both are there.
    for (const first of ["system_language", "set_language", "app_info", "modules"])
      assert.ok(names.indexOf(first) < names.indexOf("list_projects"), names.join(" "));
    assert.ok(names.indexOf("system_language") >= 0, names.join(" "));
    assert.deepEqual(commands.find((c) => c.command === "set_language")?.args, { lang: "en" });
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
  });

  it("follows a stored German choice and tells the native menu", async () => {
    await page.evaluate(() => localStorage.setItem("orvane.lang", "de"));
    commands.length = 0;
    await page.reload();
    await page.waitForSelector(".library");
    assert.equal(await page.textContent(".library-title"), "Meine Plugins");
    assert.deepEqual(commands.find((c) => c.command === "set_language")?.args, { lang: "de" });
    assert.equal(await page.evaluate(() => document.documentElement.lang), "de");
  });

  it("opens the settings from the menu's event", async () => {
    studio.signal("SIGUSR1");
    await page.waitForSelector(".settings-sheet");
  });
});
