// The editor's frame in chromium on a studio without a sound server: a
// rename saved once as a plain edit and undone, the German tabs, and a save
// into a folder outside the projects folder refused by the back end, and an
// edit made just before Quit kept through the close handshake.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/editor.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser, openPage, startStudio, waitFor } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

let browser;
let studio;
let page;
let commands;
let projectDir;

const named = (name) => commands.filter((c) => c.command === name);
const productName = () =>
  JSON.parse(fs.readFileSync(path.join(projectDir, "project.json"), "utf8")).product.name;

before(async () => {
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com" }),
  ]);
  ({ page, commands } = await openPage(browser.context, studio));
  await page.waitForSelector(".library .start-panel");
  await page.click(".start-choice:has-text('An effect')");
  await page.waitForSelector(".template.chosen");
  await page.click("button.create");
  await page.waitForSelector(".editor");
  projectDir = await openedDir();
});

after(async () => {
  await browser?.close();
  await studio?.stop();
});

// The folder of the project the editor shows, as the back end named it.
async function openedDir() {
  const info = await page.evaluate(async () =>
    (await fetch("/ipc/app_info", { method: "POST", body: "{}" })).json(),
  );
  const folders = fs.readdirSync(info.projectsDir);
  assert.equal(folders.length, 1, folders.join(", "));
  return path.join(info.projectsDir, folders[0]);
}

describe("the editor without audio", () => {
  it("runs with no audio output", async () => {
    const info = await page.evaluate(async () =>
      (await fetch("/ipc/app_info", { method: "POST", body: "{}" })).json(),
    );
    assert.notEqual(info.audioError, null);
    assert.equal(productName(), "Warm Drive");
  });

  it("saves a typed title once as a plain edit, and Undo puts the old name back", async () => {
    commands.length = 0;
    await page.click(".title-input");
    await page.keyboard.press("Control+A");
    await page.keyboard.type("Fuzz");
    const typed = Date.now();
    await waitFor("the rename in the file", () => productName() === "Fuzz", 1000);
    assert.ok(Date.now() - typed < 1000);
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(named("save_project").length, 1, JSON.stringify(commands.map((c) => c.command)));
    assert.equal(named("update_project").length, 0);
    assert.equal(named("save_project")[0].args.dir, projectDir);

    commands.length = 0;
    await page.click("button.undo");
    await waitFor("the old name in the file", () => productName() === "Warm Drive", 2000);
    assert.equal(await page.inputValue(".title-input"), "Warm Drive");
  });

  it("refuses a save into a folder outside the projects folder and writes nothing", async () => {
    const json = fs.readFileSync(path.join(projectDir, "project.json"), "utf8");
    const outside = path.join(studio.home, "elsewhere");
    const held = path.join(studio.home, "held");
    fs.mkdirSync(held);
    fs.writeFileSync(path.join(held, "project.json"), "{}");
    for (const dir of [outside, held, path.join(projectDir, "..", "..")]) {
      const answer = await page.evaluate(
        async (args) => {
          const r = await fetch("/ipc/save_project", {
            method: "POST",
            body: JSON.stringify(args),
          });
          return { ok: r.ok, text: await r.text() };
        },
        { dir, json },
      );
      assert.equal(answer.ok, false, `${dir}: ${answer.text}`);
      assert.ok(answer.text.length > 0);
    }
    assert.equal(fs.existsSync(outside), false);
    assert.equal(fs.readFileSync(path.join(held, "project.json"), "utf8"), "{}");
  });

  it("shows the German tabs and tells the back end with a stored German choice", async () => {
    await page.evaluate(() => localStorage.setItem("orvane.lang", "de"));
    commands.length = 0;
    await page.reload();
    await page.waitForSelector(".library .hero");
    await page.click(".hero");
    await page.waitForSelector(".editor");
    const tabs = await page.$$eval(".tabs .tab", (all) =>
      all.map((tab) => tab.textContent.replace(/^\d+/, "")),
    );
    assert.deepEqual(tabs, ["Klang", "Regler", "Presets", "Aussehen", "Export"]);
    assert.deepEqual(named("set_language")[0]?.args, { lang: "de" });
  });

  // Last: the studio closes.
  it("keeps an edit made 100 ms before Quit", async () => {
    await page.click(".title-input");
    await page.keyboard.press("Control+A");
    await page.keyboard.type("Fuzz Quit");
    await new Promise((r) => setTimeout(r, 100));
    const started = Date.now();
    const answer = await browser.context.request.post(`${studio.base}/test/quit`, { data: {} });
    assert.equal(answer.status(), 200);
    assert.equal(await answer.json(), true, "the page answered close_ready");
    assert.ok(Date.now() - started < 2000);
    assert.equal(productName(), "Fuzz Quit");
  });
});
