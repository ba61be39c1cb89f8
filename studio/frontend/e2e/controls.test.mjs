// The Controls and Presets tabs in chromium on an effect project with a
// Volume block: controls made, pointed at the block's level, previewed,
// refused by the engine, reordered, shown on the interface; presets captured
// from the sound and listened to. One studio plays into a null sink of a
// sound server of its own.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/controls.test.mjs
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  commandCaller,
  launchBrowser,
  openPage,
  startSoundServer,
  startStudio,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

const named = (commands, name) => commands.filter((c) => c.command === name);
const saves = (commands) =>
  commands.filter((c) => c.command === "save_project" || c.command === "update_project");
const shot = (name) =>
  process.env.ORVANE_SCREENSHOTS ? path.join(process.env.ORVANE_SCREENSHOTS, name) : undefined;

describe("the Controls and Presets tabs", () => {
  let browser;
  let sound;
  let studio;
  let page;
  let commands;
  let call;
  let rel;
  let dir;
  const file = () => JSON.parse(studio.read(rel));
  const controls = () => file().parameters ?? [];

  const openChain = async () => {
    await page.reload();
    await page.click("text=Chain");
    await page.waitForSelector(".sound-tab");
    await page.click('.tab:has-text("Controls")');
    await page.waitForSelector(".controls-tab");
  };

  before(async () => {
    browser = await launchBrowser();
    sound = await startSoundServer();
    studio = await startStudio(studioPath, {
      signedIn: "ada@example.com",
      soundServer: sound.server,
    });
    ({ page, commands } = await openPage(browser.context, studio));
    call = commandCaller(page);
    assert.equal((await call("app_info", {})).audioError, null);
    dir = await call("create_project", { template: "blank", name: "Chain", vendor: "" });
    rel = path.relative(studio.home, path.join(dir, "project.json"));
    const project = JSON.parse(studio.read(rel));
    project.graph = {
      nodes: [
        { id: "in", type: "input" },
        { id: "vol", type: "gain" },
        { id: "out", type: "output" },
      ],
      connections: ["in -> vol", "vol -> out"],
    };
    project.parameters = [];
    delete project.presets;
    delete project.gui;
    await call("save_project", { dir, json: JSON.stringify(project) });
    await openChain();
  });
  after(async () => {
    await browser?.close();
    await studio?.stop();
    await sound?.stop();
  });

  it("adds a control and gives it the Volume block's level with its range, in one reload", async () => {
    await page.click("text=Add control");
    await waitFor("the new control", () => controls().length === 1, 8000);
    await page.waitForTimeout(400);
    commands.length = 0;
    await page.click("text=Choose what this control moves");
    await page.click('.picker-menu [role="menuitem"]:has-text("Level")');
    const modules = await call("modules", {});
    const level = modules.find((m) => m.type === "gain").params.find((p) => p.name === "gain");
    await waitFor("the target", () => controls()[0]?.targets?.length === 1, 8000);
    await page.waitForTimeout(600);
    assert.deepEqual(controls()[0].targets, [
      { node: "vol", param: "gain", from: level.min, to: level.max },
    ]);
    assert.equal(controls()[0].name, "Level");
    assert.equal(controls()[0].min, level.min);
    assert.equal(controls()[0].max, level.max);
    assert.equal(controls()[0].unit, level.unit);
    assert.equal(named(commands, "update_project").length, 1);
    assert.equal(named(commands, "save_project").length, 0);
  });

  it("previews the big face without saving, and stores the start from there", async () => {
    const before = controls()[0].default;
    const box = await page.locator(".control-face-big .knob svg").boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    commands.length = 0;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let moved = 5; moved <= 40; moved += 5) {
      await page.mouse.move(x, y - moved);
      await page.waitForTimeout(16);
    }
    await page.mouse.up();
    await page.waitForTimeout(600);
    const sent = named(commands, "set_param");
    assert.ok(sent.length >= 4, `${sent.length} set_param calls`);
    assert.ok(sent.every((c) => c.args.id === "control"));
    assert.equal(saves(commands).length, 0);
    const last = sent[sent.length - 1].args.value;
    assert.notEqual(last, before);
    await page.click("text=Start from here");
    await waitFor("the default", () => controls()[0].default === last, 8000);
  });

  it("shows the engine's refusal of a low end above the high end while the preview keeps playing", async () => {
    const { min, max } = controls()[0];
    await page.click('.range-ends button[title="Lowest"]');
    await page.fill('.range-ends input[aria-label="Lowest"]', String(max + 10));
    await page.keyboard.press("Enter");
    const banner = page.locator(".controls-main .engine-error");
    await banner.waitFor({ timeout: 8000 });
    assert.match(await banner.innerText(), /'max' must be greater than 'min'/);
    assert.match(await banner.innerText(), /keeps playing the last working version/);
    await page.screenshot({ path: shot("controls-refused.png") });
    const meters = await call("meters", { names: [] });
    assert.equal(typeof meters.latency, "number");
    await page.click('.range-ends button[title="Lowest"]');
    await page.fill('.range-ends input[aria-label="Lowest"]', String(min));
    await page.keyboard.press("Enter");
    await banner.waitFor({ state: "detached", timeout: 8000 });
  });

  it("reorders controls by dragging, as one undo step", async () => {
    await page.click("text=Add control");
    await waitFor("the second control", () => controls().length === 2, 8000);
    const rows = page.locator(".control-row");
    const first = await rows.nth(0).boundingBox();
    await rows.nth(1).dragTo(rows.nth(0), { targetPosition: { x: 20, y: 4 } });
    await waitFor(
      "the new order",
      () =>
        controls()
          .map((c) => c.id)
          .join() === "control2,control",
      8000,
    );
    assert.ok(first);
    await page.click('button[aria-label="Undo"]');
    await waitFor(
      "the order of before",
      () =>
        controls()
          .map((c) => c.id)
          .join() === "control,control2",
      8000,
    );
  });

  it("captures a preset from the current sound and listens to it without saving", async () => {
    await page.click('.tab:has-text("Presets")');
    await page.click("text=New preset from the current sound");
    await waitFor("the preset", () => (file().presets ?? []).length === 1, 8000);
    const now = await call("get_params", { ids: ["control", "control2"] });
    assert.deepEqual(file().presets[0], { name: "New preset", values: now });
    await page.waitForTimeout(400);
    commands.length = 0;
    await page.click("text=Listen");
    await page.waitForTimeout(600);
    assert.deepEqual(
      named(commands, "set_param").map((c) => c.args.id),
      ["control", "control2"],
    );
    assert.equal(saves(commands).length, 0);
  });

  it("adds no preset and says why when the sound cannot be read", async () => {
    await page.route("**/ipc/get_params", (route) =>
      route.fulfill({ status: 500, contentType: "text/plain", body: "audio unavailable" }),
    );
    await page.click(".presets-list >> text=New preset from the current sound");
    await page.locator(".capture-error").waitFor({ timeout: 8000 });
    assert.match(await page.locator(".capture-error").innerText(), /audio unavailable/);
    await page.waitForTimeout(500);
    assert.equal(file().presets.length, 1);
    await page.screenshot({ path: shot("presets-capture-failed.png") });
    await page.unroute("**/ipc/get_params");
  });

  it("binds the layers of a control shown by a rule and adds a control's cell to the interface", async () => {
    const project = file();
    project.parameters[1].labels = ["Off", "On"];
    for (const key of ["min", "max", "unit", "decimals", "taper"])
      delete project.parameters[1][key];
    project.parameters[1].default = 0;
    project.gui = await call("gui_default_layout", { dir, json: JSON.stringify(project) });
    assert.ok(Array.isArray(project.gui?.layers));
    await call("update_project", { dir, json: JSON.stringify(project, null, 2) });
    await openChain();
    await page.click('.control-row:has-text("Level")');
    await page.selectOption(".shown-row select", { index: 2 });
    const bound = (layers) =>
      layers.some(
        (l) =>
          (l.bind?.visible?.param === "control2" && JSON.stringify(l).includes('"control"')) ||
          bound(l.children ?? []),
      );
    await waitFor("the binding", () => bound(file().gui.layers), 8000);
    assert.deepEqual(controls()[0].visibleWhen, { param: "control2", equals: 1 });

    await page.click("text=Add control");
    await waitFor("the third control", () => controls().length === 3, 8000);
    const count = file().gui.layers.length;
    commands.length = 0;
    await page.click("text=Add to the interface");
    await page.waitForSelector(".look-tab");
    await waitFor("the cell", () => file().gui.layers.length === count + 1, 8000);
    const cell = file().gui.layers[count];
    assert.equal(cell.type, "group");
    assert.equal(cell.w, 104);
    assert.equal(cell.h, 124);
    assert.equal(named(commands, "gui_control_cell").length, 1);
    await page.screenshot({ path: shot("controls-cell-added.png") });
  });
});
