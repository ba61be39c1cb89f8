// What the preview plays belongs to the project that is open, in chromium on
// a real studio: a second project of the same template opens at its own
// start values and its Look stage draws what orvane-snapshot draws of it; a
// fresh control bound to a filter's Frequency keeps the filter where it was;
// a damaged recording dropped with a good one is refused with the engine's
// text while the good one is kept and heard.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/values.test.mjs
// ORVANE_SNAPSHOT names orvane-snapshot (default: beside the build's gui tools).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import zlib from "node:zlib";
import {
  commandCaller,
  dropFiles,
  launchBrowser,
  openPage,
  outLevels,
  startSoundServer,
  startStudio,
  toneWav,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");
const snapshotPath =
  process.env.ORVANE_SNAPSHOT ??
  path.join(path.dirname(studioPath), "..", "..", "..", "gui", "tools", "orvane-snapshot");
const shot = (name) =>
  process.env.ORVANE_SCREENSHOTS ? path.join(process.env.ORVANE_SCREENSHOTS, name) : undefined;

/** The RGBA pixels of an 8-bit RGBA or RGB PNG without interlacing. */
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 4;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "8 bits per sample");
      channels = body[9] === 6 ? 4 : 3;
      assert.equal(body[12], 0, "not interlaced");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const predicted = [0, left, up, (left + up) >> 1, paeth()][filter];
      rows[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  if (channels === 4) return { width, height, rgba: rows };
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; i++) rows.copy(rgba, i * 4, i * 3, i * 3 + 3);
  return { width, height, rgba };
}

describe("preview values", () => {
  let browser;
  let sound;
  let studio;
  let page;
  let call;
  const dirs = {};
  const read = (name) => JSON.parse(fs.readFileSync(path.join(dirs[name], "project.json"), "utf8"));

  const openProject = async (name) => {
    if (await page.locator(".editor .back").count()) await page.click(".editor .back");
    await page.click(`text=${name}`);
    await page.waitForSelector(".sound-tab");
  };

  before(async () => {
    browser = await launchBrowser();
    sound = await startSoundServer();
    studio = await startStudio(studioPath, {
      signedIn: "ada@example.com",
      soundServer: sound.server,
    });
    ({ page } = await openPage(browser.context, studio));
    call = commandCaller(page);
    assert.equal((await call("app_info", {})).audioError, null);
    for (const name of ["First", "Second"])
      dirs[name] = await call("create_project", { template: "drive", name, vendor: "" });
    await page.reload();
  });
  after(async () => {
    await browser?.close();
    await studio?.stop();
    await sound?.stop();
  });

  it("opens another project at its own start values, and its stage is the plug-in's", async () => {
    await openProject("First");
    const ids = read("First").parameters.map((c) => c.id);
    await call("set_param", { id: "drive", value: 36 });
    assert.equal((await call("get_params", { ids: ["drive"] })).drive, 36);

    await openProject("Second");
    const starts = Object.fromEntries(read("Second").parameters.map((c) => [c.id, c.default]));
    await waitFor("the second project's values", async () => {
      const values = await call("get_params", { ids });
      return ids.every((id) => values[id] === starts[id]);
    });
    assert.equal(starts.drive, 12);

    // The Look stage against the plug-in's own drawing of the project.
    await page.click('.tab:has-text("Look")');
    await page.waitForSelector(".gui-stage canvas");
    const text = fs.readFileSync(path.join(dirs.Second, "project.json"), "utf8");
    const info = await call("gui_load", { dir: dirs.Second, json: text });
    assert.equal(info.error, null);
    const [w, h] = info.size.map((v) => Math.round(v));
    const frame = Buffer.from(
      await page.evaluate(
        async ([width, height]) => {
          const r = await fetch("/ipc/gui_frame", {
            method: "POST",
            body: JSON.stringify({ w: width, h: height, force: true }),
          });
          return [...new Uint8Array(await r.arrayBuffer())];
        },
        [w, h],
      ),
    );
    assert.equal(frame.length, w * h * 4);
    const png = path.join(studio.home, "second.png");
    execFileSync(snapshotPath, [dirs.Second, "-o", png, "--size", `${w}x${h}`]);
    const snapshot = decodePng(fs.readFileSync(png));
    assert.deepEqual([snapshot.width, snapshot.height], [w, h]);
    let differing = 0;
    for (let i = 0; i < frame.length; i++)
      if (Math.abs(frame[i] - snapshot.rgba[i]) > 2) differing++;
    assert.equal(differing, 0, "the stage draws the project as the plug-in does");
    if (shot("values-second-look.png"))
      await page.screenshot({ path: shot("values-second-look.png") });
  });

  it("binds a fresh control to a filter's Frequency without moving the filter", async () => {
    dirs.Filter = await call("create_project", { template: "blank", name: "Filter", vendor: "" });
    const project = read("Filter");
    project.graph = {
      nodes: [
        { id: "in", type: "input" },
        { id: "eq", type: "filter", params: { freq: 1000 } },
        { id: "out", type: "output" },
      ],
      connections: ["in -> eq", "eq -> out"],
    };
    project.parameters = [];
    delete project.presets;
    delete project.gui;
    await call("save_project", { dir: dirs.Filter, json: JSON.stringify(project) });
    await page.reload();
    await openProject("Filter");
    await page.click('.tab:has-text("Controls")');
    await page.waitForSelector(".controls-tab");
    await page.click("text=Add control");
    await waitFor("the new control", () => (read("Filter").parameters ?? []).length === 1, 8000);
    await page.waitForTimeout(400);
    await page.click("text=Choose what this control moves");
    await page.click('.picker-menu [role="menuitem"]:has-text("Frequency") >> nth=0');
    const control = await waitFor(
      "the bound control",
      () => read("Filter").parameters?.[0]?.targets?.length === 1 && read("Filter").parameters[0],
      8000,
    );
    assert.equal(control.default, 1000);
    await waitFor("the control's value", async () => {
      const values = await call("get_params", { ids: [control.id] });
      return values[control.id] === 1000;
    });
    if (shot("values-bound-frequency.png"))
      await page.screenshot({ path: shot("values-bound-frequency.png") });
  });

  it("keeps the good recording of a batch and names the damaged one with the engine's text", async () => {
    dirs.Zones = await call("create_project", {
      template: "empty-instrument",
      name: "Zones",
      vendor: "",
    });
    await page.reload();
    await openProject("Zones");
    await page.click('.palette [data-type="synth"]');
    await page.click('.synth-builder .sound:has-text("Sampler")');
    await page.click('.synth-builder button:text-is("Create the synth")');
    await page.waitForSelector('.se-card[aria-label="Osc 1 recordings"]');
    const damaged = path.join(studio.home, "Broken_C3.wav");
    fs.writeFileSync(
      damaged,
      Buffer.concat([Buffer.from("RIFF\x24\0\0\0WAVE", "latin1"), Buffer.alloc(40, 7)]),
    );
    const good = path.join(studio.home, "Piano_C4.wav");
    fs.writeFileSync(good, toneWav(4));
    await dropFiles(browser.context, studio, [damaged, good]);
    const zones = (p) => p.graph.nodes.find((n) => n.type === "synth")?.data?.samples?.[0] ?? [];
    const project = await waitFor("the good zone", () => {
      const p = read("Zones");
      return zones(p).length === 1 ? p : null;
    });
    assert.equal(zones(project)[0].file, "assets/samples/Piano_C4.wav");
    assert.ok(!fs.existsSync(path.join(dirs.Zones, "assets/samples/Broken_C3.wav")));
    const hint = page.locator(".drop-hint");
    await waitFor("the damaged file's error", async () =>
      (await hint.getAttribute("title"))?.startsWith(damaged),
    );
    // The engine took the project: no banner, and the good zone sounds.
    await page.waitForTimeout(800);
    assert.equal(await page.locator(".engine-error, .banner.error").count(), 0);
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.down("KeyA");
    await waitFor("the OUT meter", async () => (await outLevels(page)).some((w) => w > 0), 3000);
    await page.keyboard.up("KeyA");
    if (shot("values-zones-drop.png"))
      await page.screenshot({ path: shot("values-zones-drop.png") });
  });
});
