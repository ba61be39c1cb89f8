// The block inspector in chromium on an effect project: knobs through the
// engine and the saves that follow, the EQ curve and the custom DSP editor.
// One studio plays into a null sink of a sound server of its own; a second
// one has no audio output.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/inspector.test.mjs
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser, openPage, startSoundServer, startStudio, waitFor } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

const CHAIN = [
  ["vol", "gain"],
  ["sat", "saturator"],
  ["eq", "filter"],
  ["fx", "dsp"],
];

let browser;

before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

/** A studio with an effect project in -> vol -> sat -> eq -> fx -> out, open in a page. */
async function effectStudio(options) {
  const studio = await startStudio(studioPath, { signedIn: "ada@example.com", ...options });
  const { page, commands } = await openPage(browser.context, studio);
  const call = (name, args) =>
    page.evaluate(
      async ([n, a]) => {
        const r = await fetch(`/ipc/${n}`, { method: "POST", body: JSON.stringify(a) });
        return r.json();
      },
      [name, args],
    );
  const dir = await call("create_project", { template: "blank", name: "Chain", vendor: "" });
  const rel = path.relative(studio.home, path.join(dir, "project.json"));
  const project = JSON.parse(studio.read(rel));
  const ids = ["in", ...CHAIN.map(([id]) => id), "out"];
  project.graph = {
    nodes: [
      { id: "in", type: "input" },
      ...CHAIN.map(([id, type]) => ({ id, type })),
      { id: "out", type: "output" },
    ],
    connections: ids.slice(1).map((id, i) => `${ids[i]} -> ${id}`),
  };
  project.parameters = [];
  delete project.gui;
  await call("save_project", { dir, json: JSON.stringify(project) });
  await page.reload();
  await page.click("text=Chain");
  await page.waitForSelector(".sound-tab");
  const file = () => JSON.parse(studio.read(rel));
  const block = (id) => file().graph.nodes.find((n) => n.id === id);
  const select = async (id) => {
    await page.click(`.react-flow__node[data-id="${id}"]`);
    await page.waitForSelector(".inspector .title-input");
  };
  return { studio, page, commands, call, file, block, select };
}

/** Turns the first knob of the inspector up by `px` in small moves; answers the release time. */
async function turnKnob(page, px) {
  const box = await page.locator(".inspector .knob svg").first().boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  const moves = [];
  for (let moved = 5; moved <= px; moved += 5) {
    await page.mouse.move(x, y - moved);
    moves.push(Date.now());
    await page.waitForTimeout(16);
  }
  await page.mouse.up();
  return { released: Date.now(), moves };
}

const named = (commands, name) => commands.filter((c) => c.command === name);

describe("the inspector with audio", () => {
  let s;
  let sound;
  before(async () => {
    sound = await startSoundServer();
    s = await effectStudio({ soundServer: sound.server });
    const info = await s.call("app_info", {});
    assert.equal(info.audioError, null, JSON.stringify(info));
  });
  after(async () => {
    await s?.studio.stop();
    await sound?.stop();
  });

  it("turns the Volume block's knob live, then saves once about 250 ms after release", async () => {
    await s.select("vol");
    const times = [];
    s.page.on("request", (request) => {
      if (request.url().endsWith("/ipc/save_project")) times.push(Date.now());
    });
    s.commands.length = 0;
    const { released, moves } = await turnKnob(s.page, 60);
    await s.page.waitForTimeout(900);
    const sent = named(s.commands, "set_node_param");
    assert.ok(sent.length >= 6, `${sent.length} set_node_param calls`);
    assert.deepEqual(
      new Set(sent.map((c) => `${c.args.node}.${c.args.param}`)),
      new Set(["vol.gain"]),
    );
    assert.equal(named(s.commands, "update_project").length, 0);
    // A save waits 250 ms after the last move: during the drag only a stall of
    // the machine between two moves can let one through.
    const during = times.filter((t) => t < released);
    for (const t of during) {
      const before = moves.filter((m) => m <= t).at(-1) ?? 0;
      assert.ok(t - before >= 200, `saved ${t - before} ms after a move while turning`);
    }
    const atEnd = times.filter((t) => t >= released);
    assert.equal(atEnd.length, 1, "one save after the release");
    const after = atEnd[0] - released;
    assert.ok(after > 150 && after < 700, `saved ${after} ms after release`);
    const last = sent[sent.length - 1].args.value;
    assert.notEqual(last, 0);
    await waitFor(
      "the file",
      () => s.block("vol").params?.gain === Math.round(last * 1000) / 1000,
      3000,
    );
  });

  it("writes a setting fixed at load through a save that reloads the engine", async () => {
    await s.select("sat");
    s.commands.length = 0;
    await s.page.click('.inspector .choice-field button[role="radio"]:nth-child(2)');
    await waitFor("the reload", () => named(s.commands, "update_project").length === 1, 8000);
    const [change] = named(s.commands, "set_node_param");
    assert.equal(change.args.param, "oversampling");
    assert.equal(named(s.commands, "save_project").length, 0);
    await waitFor("the file", () => typeof s.block("sat").params?.oversampling === "string", 8000);
  });

  it("adds an EQ band where the curve is double-clicked", async () => {
    await s.select("eq");
    const curve = await s.page.locator("svg.eq-curve").boundingBox();
    s.commands.length = 0;
    await s.page.mouse.dblclick(curve.x + curve.width * 0.75, curve.y + curve.height * 0.25);
    await waitFor("the file", () => s.block("eq").params?.bands === 2, 8000);
    // The browser reports a request to this test later than the studio may
    // write the file it carries: wait for the report, then for any second
    // save the store would send 250 ms after another edit.
    await waitFor("the save's request", () => named(s.commands, "update_project").length > 0, 8000);
    await s.page.waitForTimeout(600);
    assert.equal(named(s.commands, "update_project").length, 1);
    const params = s.block("eq").params;
    // Three quarters across 20 Hz..20 kHz is 20 x 1000^0.75 = 3557 Hz; a quarter down is +12 dB.
    assert.ok(Math.abs(params["b2.freq"] - 3557) < 60, String(params["b2.freq"]));
    assert.equal(params["b2.gain"], 12);
    await s.page.screenshot({
      path: process.env.ORVANE_SCREENSHOTS
        ? path.join(process.env.ORVANE_SCREENSHOTS, "inspector-eq.png")
        : undefined,
    });
  });

  it("checks custom DSP code with never two checks in flight and saves it 450 ms after the last key", async () => {
    await s.select("fx");
    let inFlight = 0;
    let most = 0;
    const checks = [];
    const done = (request) => {
      if (request.url().endsWith("/ipc/dsp_check")) inFlight -= 1;
    };
    s.page.on("request", (request) => {
      if (!request.url().endsWith("/ipc/dsp_check")) return;
      inFlight += 1;
      most = Math.max(most, inFlight);
      checks.push(request.postDataJSON().code);
    });
    s.page.on("requestfinished", done);
    s.page.on("requestfailed", done);
    const updates = [];
    s.page.on("request", (request) => {
      if (request.url().endsWith("/ipc/update_project")) updates.push(Date.now());
    });
    const code = "desc: Half\nslider1:0.5<0,1>Level\n@sample\nspl0 *= slider1;\nspl1 *= slider1;";
    await s.page.click(".inspector .cm-content");
    await s.page.keyboard.type(code.slice(0, -1), { delay: 15 });
    // The last key reaches the page after this moment.
    const lastKey = Date.now();
    await s.page.keyboard.type(code.slice(-1));
    await waitFor("the save of the code", () => updates.length > 0, 8000);
    await s.page.waitForTimeout(400);
    assert.equal(updates.length, 1, "one save of the code");
    assert.ok(updates[0] - lastKey >= 450, `saved ${updates[0] - lastKey} ms after the last key`);
    assert.ok(checks.length > 1, `${checks.length} checks`);
    assert.equal(most, 1, "never two checks in flight");
    assert.equal(checks[checks.length - 1], code);
    await waitFor("the file", () => s.block("fx").data?.code === code, 8000);
    assert.equal(s.block("fx").params.s1, 0.5);
    const status = await s.page.textContent(".dsp-status");
    assert.match(status, /no module pack provides custom DSP/);
    assert.equal(await s.page.locator(".inspector .knob").count(), 1);
    await s.page.screenshot({
      path: process.env.ORVANE_SCREENSHOTS
        ? path.join(process.env.ORVANE_SCREENSHOTS, "inspector-dsp.png")
        : undefined,
    });
  });

  it("grows the code editor with its text up to its height, then keeps that height and its layout to itself", async () => {
    await s.select("fx");
    const editor = s.page.locator(".dsp-small .cm-editor");
    const shape = () =>
      editor.evaluate((e) => ({
        full: e.parentElement.hasAttribute("data-full"),
        height: e.getBoundingClientRect().height,
        contain: getComputedStyle(e).contain,
      }));
    const short = await shape();
    assert.equal(short.full, false);
    assert.ok(short.height < 200, `a short program's editor is ${short.height} px high`);
    assert.equal(short.contain, "none");

    await s.page.click(".inspector .cm-content");
    await s.page.keyboard.press("Control+End");
    await s.page.keyboard.insertText(
      "\nspl0 = spl0 * 0.5; // a line that makes the code long".repeat(60),
    );
    await waitFor("the editor at its height", async () => (await shape()).full, 3000);
    const long = await shape();
    assert.equal(long.height, 300);
    assert.equal(long.contain, "strict");
    await s.page.keyboard.type("x");
    assert.equal((await shape()).height, 300, "a key keeps the height");

    await s.page.keyboard.press("Control+a");
    await s.page.keyboard.type("desc: Short");
    await waitFor("the editor shrunk", async () => !(await shape()).full, 3000);
    assert.ok((await shape()).height < 100);
  });
});

describe("the inspector without audio", () => {
  let s;
  before(async () => {
    s = await effectStudio({});
  });
  after(async () => {
    await s?.studio.stop();
  });

  it("keeps a knob's value when the engine cannot take it, and reloads the engine with it", async () => {
    await s.select("vol");
    s.commands.length = 0;
    await turnKnob(s.page, 30);
    await waitFor("the save", () => named(s.commands, "update_project").length > 0, 8000);
    const sent = named(s.commands, "set_node_param");
    assert.ok(sent.length > 0);
    const last = sent[sent.length - 1].args.value;
    await waitFor(
      "the file",
      () => s.block("vol").params?.gain === Math.round(last * 1000) / 1000,
      3000,
    );
    assert.equal(named(s.commands, "save_project").length, 0);
  });
});
