// The page as a musician meets it, in chromium on one real studio playing into
// a PulseAudio null sink: the bundled examples, edits and undo that must keep
// the graph sound, a closed editor that must leave nothing behind, double
// clicks, the keyboard alone, places and sizes, and the page on Linux. Every
// step reads what the studio wrote or what the engine answered.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/walkthrough.test.mjs
// ORVANE_SCREENSHOTS names a folder for the pictures.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  commandCaller,
  dropFiles,
  launchBrowser,
  openPage,
  projectWritten,
  readProject,
  startSoundServer,
  startStudio,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");
const repo = path.join(import.meta.dirname, "..", "..", "..");

let browser;
let sound;
let studio;
let page;
let commands;
let call;

before(async () => {
  sound = await startSoundServer();
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com", soundServer: sound.server }),
  ]);
  ({ page, commands } = await openPage(browser.context, studio));
  call = commandCaller(page);
  await page.waitForSelector(".library");
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  await sound?.stop();
});

async function screenshot(name) {
  const folder = process.env.ORVANE_SCREENSHOTS;
  if (folder) await page.screenshot({ path: path.join(folder, `${name}.png`) });
}

const written = projectWritten;

/** A new project from a template, its file replaced by `project` when given. */
async function newProject(template, name, project = null) {
  const dir = await call("create_project", { template, name, vendor: "Ada" });
  if (project) fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project, null, 2));
  return dir;
}

/** Opens a project from a fresh library, as a click on its card does. */
async function openFromLibrary(name) {
  await page.goto(studio.url);
  await page.waitForSelector(".library");
  await page.click(`.card:has-text("${name}"), .hero:has-text("${name}")`);
  await page.waitForSelector(".editor");
}

/** The engine's answer to the next reload of the project. */
const nextReload = () =>
  page
    .waitForResponse((r) => new URL(r.url()).pathname === "/ipc/update_project", {
      timeout: 5000,
    })
    .then((r) => r.json());

const node = (id) => `.react-flow__node[data-id="${id}"]`;
const cableIds = () =>
  page.$$eval(".react-flow__edge.ov-edge", (all) => all.map((e) => e.getAttribute("data-id")));
const canonical = (entry) => {
  const [from, to] = typeof entry === "string" ? entry.split("->") : [entry.from, entry.to];
  const ref = (r) =>
    r
      .split(".")
      .map((p) => p.trim())
      .filter((p, i) => i === 0 || p !== "")
      .join(".");
  return `${ref(from)} -> ${ref(to)}`;
};

describe("the bundled examples", () => {
  for (const example of ["effect", "instrument"])
    it(`opens examples/${example} with every cable drawn, and a save keeps them`, async () => {
      const source = readProject(path.join(repo, "examples", example));
      const name = `Example ${example}`;
      const dir = await newProject(example === "effect" ? "blank" : "empty-instrument", name, {
        ...source,
        product: { ...source.product, name },
      });
      const assets = path.join(repo, "examples", example, "assets");
      if (fs.existsSync(assets)) fs.cpSync(assets, path.join(dir, "assets"), { recursive: true });
      await openFromLibrary(name);
      await page.waitForSelector(".sound-canvas .ov-node");
      assert.equal(await page.locator(".page-error, .crash").count(), 0);
      const expected = source.graph.connections.map(canonical).sort();
      await waitFor("every cable", async () => (await cableIds()).length === expected.length);
      assert.deepEqual((await cableIds()).sort(), expected);
      // An edit elsewhere writes the project: every cable stays.
      await page.click(node("out"));
      await page.keyboard.press("Control+y");
      const project = await written(dir, (p) => p.editor?.positions?.out?.[0] % 22 === 0);
      assert.deepEqual(project.graph.connections.map(canonical).sort(), expected);
    });

  it("reads a project that mixes both forms and removes an object-form cable", async () => {
    const dir = await newProject("blank", "Mixed forms");
    const project = readProject(dir);
    project.graph = {
      nodes: [
        { id: "in", type: "input" },
        { id: "gain", type: "gain" },
        { id: "mix", type: "mix" },
        { id: "out", type: "output" },
      ],
      connections: [
        "in->gain",
        { from: "gain", to: "mix.wet" },
        { from: " in ", to: "mix . dry" },
        "mix -> out",
      ],
    };
    project.parameters = [];
    project.editor = { positions: { in: [0, 0], gain: [230, -200], mix: [460, 0], out: [690, 0] } };
    delete project.gui;
    fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project));
    await openFromLibrary("Mixed forms");
    const all = ["gain -> mix.wet", "in -> gain", "in -> mix.dry", "mix -> out"];
    await waitFor("four cables", async () => (await cableIds()).length === 4);
    assert.deepEqual((await cableIds()).sort(), all);
    // The object-form cable "gain -> mix.wet", picked on its path and deleted.
    const at = await page.evaluate(() => {
      const path = document.querySelector(
        '.react-flow__edge[data-id="gain -> mix.wet"] .react-flow__edge-path',
      );
      const p = path.getPointAtLength(path.getTotalLength() / 2);
      const m = path.getScreenCTM();
      return { x: m.a * p.x + m.c * p.y + m.e, y: m.b * p.x + m.d * p.y + m.f };
    });
    await screenshot("walkthrough-mixed-forms");
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press("Delete");
    const saved = await written(dir, (p) => p.graph.connections.length === 3);
    assert.deepEqual(saved.graph.connections.map(canonical).sort(), [
      "in -> gain",
      "in -> mix.dry",
      "mix -> out",
    ]);
  });
});

describe("undo and removal keep the graph sound", () => {
  it("adds after no ghost block once an undo took the selected one away", async () => {
    const dir = await newProject("drive", "Ghost");
    await openFromLibrary("Ghost");
    await page.waitForSelector(".sound-canvas .ov-node");
    await page.click('.palette-entry[data-type="width"], .palette-head[data-type="width"]');
    await written(dir, (p) => p.graph.nodes.some((n) => n.type === "width"));
    await page.keyboard.press("Control+z");
    await written(dir, (p) => !p.graph.nodes.some((n) => n.type === "width"));
    const reload = nextReload();
    await page.click('.palette-entry[data-type="gain"]');
    const project = await written(
      dir,
      (p) => p.graph.nodes.filter((n) => n.type === "gain").length === 2,
    );
    const ids = new Set(project.graph.nodes.map((n) => n.id));
    for (const entry of project.graph.connections) {
      const [from, to] = canonical(entry)
        .split(" -> ")
        .map((r) => r.split(".")[0]);
      assert.ok(ids.has(from) && ids.has(to), `${entry} joins blocks of the graph`);
    }
    assert.equal(await reload, null);
    await page.waitForSelector(
      `${node("gain")} .ov-node.selected, ${node("gain2")} .ov-node.selected`,
    );
  });

  it("lets a control an undo took away go, for one that is there", async () => {
    await page.click('.tab:has-text("Controls")');
    await page.waitForSelector(".controls-tab");
    await page.click(".add-control");
    await page.waitForSelector(".controls-main .control-editor, .controls-main input");
    const rows = await page.locator(".controls-list [role=option]").count();
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("Control+z");
    await waitFor(
      "the row to go",
      async () => (await page.locator(".controls-list [role=option]").count()) === rows - 1,
    );
    assert.equal(await page.locator(".controls-main .empty").count(), 0);
    assert.equal(await page.locator(".controls-list [aria-selected=true]").count(), 1);
  });

  it("lets a layer an undo replaced go: Delete then removes nothing", async () => {
    await newProject("timbre", "Layers");
    await openFromLibrary("Layers");
    await page.click('.tab:has-text("Look")');
    await page.waitForSelector(".gui-canvas");
    const layers = () => page.locator(".layer-list .layer-row");
    const count = await layers().count();
    assert.ok(count >= 2, "the template has layers");
    await page.click('.layer-row[data-path="$.gui.layers[0]"]');
    await page.keyboard.press("Control+d");
    await waitFor("the copy", async () => (await layers().count()) === count + 1);
    await page.keyboard.press("Control+z");
    await waitFor("the copy to go", async () => (await layers().count()) === count);
    await page.keyboard.press("Delete");
    await page.waitForTimeout(300);
    assert.equal(await layers().count(), count);
    await page.click('.tab:has-text("Sound")');
  });

  const templates = [
    "blank",
    "drive",
    "glue",
    "timbre",
    "analog",
    "fm",
    "hybrid",
    "sampler",
    "wavetable",
  ];
  it("removes each block of every template in turn: the engine loads it, and it sounds as before", async () => {
    await page.evaluate(() => document.activeElement?.blur());
    for (const template of templates) {
      const name = `Each ${template}`;
      const dir = await newProject(template, name);
      const blocks = readProject(dir)
        .graph.nodes.filter((n) => n.type !== "input" && n.type !== "output")
        .map((n) => n.id);
      await openFromLibrary(name);
      await page.waitForSelector(".sound-canvas .ov-node");
      if (!(await page.locator(".transport .play.on, html.playing").count()))
        await page.click(".transport .play");
      // The output's peaks since the last read (the engine's, not the bar's held levels): any
      // sound within two seconds, as a phrase of an instrument has rests.
      const sounding = (ms = 2000) =>
        waitFor(
          "sound",
          async () => {
            const { peaks } = await call("meters", { names: [] });
            return peaks.slice(2).some((peak) => peak > 1e-4);
          },
          ms,
        ).then(
          () => true,
          () => false,
        );
      const before = await sounding();
      for (const id of blocks) {
        const reload = nextReload();
        await page.click(node(id));
        await page.keyboard.press("Delete");
        const error = await reload;
        assert.equal(error, null, `${template} without ${id}: ${error}`);
        const project = readProject(dir);
        assert.ok(!project.graph.nodes.some((n) => n.id === id));
        // A reloaded instrument starts its phrase again: a longer wait for its first note.
        if (before) assert.ok(await sounding(4000), `${template} without ${id} is silent`);
        const back = nextReload();
        await page.keyboard.press("Control+z");
        assert.equal(await back, null);
      }
      await page.click(".transport .play");
    }
  });
});

describe("double clicks on the stage", () => {
  let dir;
  const knobCentre = async () => {
    const box = await page.locator(".gui-canvas").boundingBox();
    // The knob: 120 px square at (20, 10) inside the cell at (100, 80), at 100 %.
    return { x: box.x + 100 + 20 + 60, y: box.y + 80 + 10 + 60 };
  };

  before(async () => {
    dir = await newProject("blank", "Cells");
    const project = readProject(dir);
    const control = project.parameters[0].id;
    project.gui = {
      size: [400, 300],
      layers: [
        {
          type: "group",
          x: 100,
          y: 80,
          w: 160,
          h: 160,
          children: [
            { type: "knob", param: control, x: 20, y: 10, w: 120, h: 120 },
            { type: "label", param: control, x: 20, y: 134, w: 120, h: 20 },
          ],
        },
      ],
    };
    fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project, null, 2));
    await openFromLibrary("Cells");
    await page.click('.tab:has-text("Look")');
    await page.waitForSelector(".gui-canvas");
    await page.selectOption(".look-toolbar select.zoom", "1");
  });

  it("selects the cell with a click and its knob with a double click, at 100 %", async () => {
    // Clicks pick once the stage has the layers' outlines at 100 %.
    let at;
    await waitFor("the cell picked", async () => {
      at = await knobCentre();
      await page.mouse.click(at.x, at.y);
      await page.waitForTimeout(600);
      return page.locator('.layer-row.selected[data-path="$.gui.layers[0]"]').count();
    });
    await page.mouse.move(at.x + 200, at.y);
    await page.waitForTimeout(600);
    await page.mouse.dblclick(at.x, at.y);
    await page.waitForSelector('.layer-row.selected[data-path="$.gui.layers[0].children[0]"]');
    await screenshot("walkthrough-cell");
  });

  it("sends a double click's second press in Try mode with clicks 2", async () => {
    await page.click('.look-toolbar button:has-text("Try it")');
    const at = await knobCentre();
    await page.waitForTimeout(600);
    commands.length = 0;
    await page.mouse.dblclick(at.x, at.y);
    const presses = await waitFor("two presses", () => {
      const found = commands.filter((c) => c.command === "gui_mouse" && c.args.kind === 0);
      return found.length >= 2 && found;
    });
    assert.deepEqual(
      presses.map((c) => c.args.clicks),
      [1, 2],
    );
    await page.click('.look-toolbar button:has-text("Design")');
  });
});

describe("the page on Linux", () => {
  it("draws the Switch icon, not a missing glyph, and names the keys in the Look tab's hints", async () => {
    await openFromLibrary("Cells");
    await page.click('.tab:has-text("Look")');
    await page.waitForSelector(".gui-canvas");
    await page.click('.layer-row[data-path="$.gui.layers[0]"]');
    await page.locator(".look-left").evaluate((e) => e.scrollTo(0, 0));
    await screenshot("walkthrough-look-linux");
    // The icon and the glyph it once was, each alone in the same spot and style (the glyph
    // is a missing-glyph box on a stock Debian): their pixels differ.
    const alone = async (html) => {
      await page.evaluate((inner) => {
        const spot = document.createElement("div");
        spot.id = "icon-spot";
        spot.style.cssText = "position:fixed;left:0;top:0;padding:4px;background:#000;z-index:99";
        spot.innerHTML = inner;
        document.body.append(spot);
      }, html);
      const shot = await page.locator("#icon-spot").screenshot();
      await page.evaluate(() => document.getElementById("icon-spot").remove());
      return shot;
    };
    const icon = await page
      .locator('.look-left button[data-kind="switch"] .layer-icon')
      .evaluate((e) => e.outerHTML);
    const drawn = await alone(icon);
    const box = await alone('<span class="layer-icon">\u23fb</span>');
    assert.notDeepEqual(drawn, box, "the Switch icon is the missing glyph's box");
    const hints = await page.locator(".look-toolbar .hint, .hint, .check-row").allTextContents();
    const text = hints.join(" ");
    assert.match(text, /Shift = free/);
    assert.match(text, /Alt on a group/);
    assert.match(text, /hold Alt while dragging/);
    assert.doesNotMatch(text, /[⇧⌥⌘]/);
  });
});

describe("a closed editor", () => {
  it("leaves nothing behind: each open and close adds fewer than 50 nodes and listeners", async () => {
    await newProject("timbre", "Kept alive");
    await page.goto(studio.url);
    // Locators only: an element handle (as waitForSelector answers) keeps its node alive.
    const shown = (selector) => page.locator(selector).first().waitFor();
    await shown(".library .card");
    const cdp = await browser.context.newCDPSession(page);
    const counts = async () => {
      await cdp.send("HeapProfiler.collectGarbage");
      await cdp.send("HeapProfiler.collectGarbage");
      return cdp.send("Memory.getDOMCounters");
    };
    const round = async () => {
      await page.click('.card:has-text("Kept alive")');
      await shown(".sound-canvas .ov-node");
      await page.click('.react-flow__node[data-id="comp"]');
      await shown(".inspector .remove-block");
      await page.click('.tab:has-text("Look")');
      await shown(".gui-canvas");
      await page.click(".editor .back");
      await shown(".library .card");
    };
    await round();
    const first = await counts();
    for (let n = 0; n < 10; n++) await round();
    const last = await counts();
    await cdp.detach();
    const perRound = {
      nodes: (last.nodes - first.nodes) / 10,
      listeners: (last.jsEventListeners - first.jsEventListeners) / 10,
    };
    assert.ok(perRound.nodes < 50 && perRound.listeners < 50, JSON.stringify({ first, last }));
  });
});

describe("the keyboard alone", () => {
  // `selector` with an optional text after "|": ".tab|Controls" is the tab that reads Controls.
  const active = (selector) =>
    page.evaluate((wanted) => {
      const [s, text] = wanted.split("|");
      const at = document.activeElement;
      return (at?.matches(s) && (text === undefined || at.textContent.includes(text))) ?? false;
    }, selector);
  const inside = (selector) =>
    page.evaluate((s) => document.activeElement?.closest(s) !== null, selector);
  /** Presses Tab (Shift+Tab backwards) until the focus is on an element matching `selector`. */
  async function tabTo(selector, { back = false, most = 200 } = {}) {
    for (let n = 0; n < most; n++) {
      if (await active(selector)) return;
      await page.keyboard.press(back ? "Shift+Tab" : "Tab");
    }
    throw new Error(`Tab never reached ${selector}`);
  }
  let pointer = 0;

  before(async () => {
    await newProject("drive", "By keys");
    await newProject("blank", "By keys too");
    await page.goto(studio.url);
    await page.waitForSelector(".library .card");
    await page.evaluate(() => {
      for (const type of ["pointerdown", "mousedown", "click"])
        window.addEventListener(
          type,
          (event) => {
            // A click the keyboard makes (Enter on a button) has no pointer position.
            if (event.detail > 0 || event.type !== "click")
              window.__pointer = (window.__pointer ?? 0) + 1;
          },
          true,
        );
    });
    pointer = 0;
  });

  it("creates a plug-in, closing the dialog once with Escape", async () => {
    await tabTo(".new-plugin-button");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".new-plugin");
    assert.ok(await inside(".new-plugin"), "the dialog has the focus");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".new-plugin", { state: "detached" });
    assert.ok(await active(".new-plugin-button"), "the focus is back on the button");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".new-plugin");
    // Tab stays in the dialog.
    for (let n = 0; n < 12; n++) await page.keyboard.press("Tab");
    assert.ok(await inside(".new-plugin"));
    await tabTo(".kind|Effect");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".template.chosen");
    await tabTo(".plugin-name");
    await page.keyboard.type("Keys only");
    await tabTo("button.create");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".editor .sound-canvas .ov-node");
  });

  it("opens a plug-in from its library card with Enter", async () => {
    await tabTo(".editor .back");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".library .card");
    await tabTo('.card[aria-label="By keys"]');
    await page.keyboard.press("Enter");
    await page.waitForSelector(".editor .title-input");
    assert.equal(await page.inputValue(".editor .title-input"), "By keys");
  });

  it("turns a block's knob with the arrow keys, Shift, Home and End", async () => {
    await tabTo('.react-flow__node[data-id="tube"]');
    await page.keyboard.press("Enter");
    await tabTo('.inspector [role="slider"]');
    const now = () =>
      page.evaluate(() => Number(document.activeElement.getAttribute("aria-valuenow")));
    const [min, max] = await page.evaluate(() => [
      Number(document.activeElement.getAttribute("aria-valuemin")),
      Number(document.activeElement.getAttribute("aria-valuemax")),
    ]);
    await page.keyboard.press("Home");
    await waitFor("the knob at its start", async () => (await now()) === min);
    await page.keyboard.press("ArrowUp");
    await waitFor("a step up", async () => (await now()) > min);
    const step = (await now()) - min;
    await page.keyboard.press("Shift+ArrowUp");
    await waitFor("a fine step up", async () => (await now()) > min + step);
    assert.ok((await now()) - min - step < step, "Shift makes a finer step");
    await page.keyboard.press("End");
    await waitFor("the knob at its end", async () => (await now()) === max);
    assert.ok(
      await page.evaluate(() => document.activeElement.getAttribute("aria-valuetext") !== null),
      "the value is read out",
    );
  });

  it("selects a control and a layer from their lists", async () => {
    await tabTo(".tab|Controls");
    await page.keyboard.press("Enter");
    await tabTo(".controls-list .control-row");
    const first = await page.evaluate(() => document.activeElement.textContent);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.waitForSelector('.controls-list .control-row[aria-selected="true"]');
    const chosen = await page.textContent('.controls-list .control-row[aria-selected="true"]');
    assert.notEqual(chosen, first);
    await tabTo(".tab|Look", { back: true });
    await page.keyboard.press("Enter");
    await tabTo('.look-left button[data-kind="rect"]');
    await page.keyboard.press("Enter");
    await page.waitForSelector(".layer-list .layer-row");
    await page.keyboard.press("Escape");
    await tabTo(".layer-list .layer-row");
    await page.keyboard.press("Enter");
    await page.waitForSelector('.layer-list .layer-row[aria-selected="true"]');
  });

  it("opens and closes each modal, which holds the focus and gives it back", async () => {
    const modal = async (open, selector, back = false) => {
      await tabTo(open, { back });
      await page.keyboard.press("Enter");
      await page.waitForSelector(selector);
      assert.ok(await inside(selector), `${selector} has the focus`);
      for (let n = 0; n < 25; n++) await page.keyboard.press("Tab");
      assert.ok(await inside(selector), `${selector} keeps the focus`);
      await page.keyboard.press("Escape");
      await page.waitForSelector(selector, { state: "detached" });
      assert.ok(await active(open), `the focus is back on ${open}`);
    };
    await modal(".settings-button", ".settings-sheet");
    await tabTo(".tab|Sound", { back: true });
    await page.keyboard.press("Enter");
    await tabTo('.palette-entry[data-type="dsp"]');
    await page.keyboard.press("Enter");
    await page.waitForSelector(".dsp-enlarge");
    // Backwards: the code editor before the button keeps Tab for indenting.
    await modal(".dsp-enlarge", ".dsp-dialog", true);
    assert.equal(await page.evaluate(() => window.__pointer ?? 0), pointer, "no pointer event");
  });
});

describe("places and sizes", () => {
  const within = (inner, outer) =>
    inner.x >= outer.x - 1 &&
    inner.y >= outer.y - 1 &&
    inner.x + inner.width <= outer.x + outer.width + 1 &&
    inner.y + inner.height <= outer.y + outer.height + 1;

  it("opens a new Timbre readable, and pans to a block added after the last", async () => {
    const dir = await newProject("timbre", "Long chain");
    await openFromLibrary("Long chain");
    await page.waitForSelector(".sound-canvas .ov-node");
    await page.waitForTimeout(400);
    const zoom = await page.evaluate(() => {
      const t = document.querySelector(".react-flow__viewport").style.transform;
      return Number(/scale\(([\d.]+)\)/.exec(t)[1]);
    });
    assert.ok(zoom >= 0.6, `the first view's zoom is ${zoom}`);
    await screenshot("walkthrough-timbre");
    await page.click('.react-flow__node[data-id="trim"]');
    await page.click('.palette-entry[data-type="gain"]');
    const project = await written(dir, (p) => p.graph.nodes.some((n) => n.id === "gain"));
    assert.ok(project.graph.connections.includes("trim -> gain"));
    const pane = await page.locator(".sound-canvas .react-flow").boundingBox();
    await waitFor("the new block in view", async () => {
      const box = await page.locator('.react-flow__node[data-id="gain"]').boundingBox();
      return box && within(box, pane);
    });
  });

  it("pans to a block added after the last one when the view leaves its place outside", async () => {
    const dir = await newProject("blank", "Near the edge");
    const project = readProject(dir);
    project.graph = {
      nodes: [
        { id: "in", type: "input" },
        { id: "trim", type: "gain" },
        { id: "out", type: "output" },
      ],
      connections: ["in -> trim", "trim -> out"],
    };
    project.parameters = [];
    project.editor = { positions: { in: [0, 0], trim: [230, 0], out: [460, 0] } };
    delete project.gui;
    fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project));
    await openFromLibrary("Near the edge");
    await page.waitForSelector(node("trim"));
    await page.waitForTimeout(300);
    const pane = await page.locator(".sound-canvas .react-flow").boundingBox();
    // The user drags the canvas until the last block before the output stands at its right edge.
    const start = await page.evaluate(({ x, y, width, height }) => {
      for (let dy = 0.15; dy < 1; dy += 0.1)
        for (let dx = 0.1; dx < 0.5; dx += 0.1) {
          const at = { x: x + width * dx, y: y + height * dy };
          if (document.elementFromPoint(at.x, at.y)?.classList.contains("react-flow__pane"))
            return at;
        }
      return null;
    }, pane);
    assert.ok(start, "an empty place on the canvas");
    const trim = await page.locator(node("trim")).boundingBox();
    const shift = pane.x + pane.width - 40 - (trim.x + trim.width);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    for (let step = 1; step <= 8; step++)
      await page.mouse.move(start.x + (shift * step) / 8, start.y);
    await page.mouse.up();
    const before = await page.locator(node("trim")).boundingBox();
    assert.ok(before.x + before.width > pane.x + pane.width - 60, JSON.stringify({ before, pane }));
    await page.click(node("trim"));
    const panned = await page.evaluate(
      () => document.querySelector(".react-flow__viewport").style.transform,
    );
    await page.click('.palette-entry[data-type="gain"]');
    const saved = await written(dir, (p) => p.graph.nodes.some((n) => n.id === "gain"));
    assert.ok(saved.graph.connections.includes("trim -> gain"));
    // The new block took a place right of the last one, outside the view as it was.
    const zoom = Number(/scale\(([\d.]+)\)/.exec(panned)[1]);
    const left =
      before.x + (saved.editor.positions.gain[0] - saved.editor.positions.trim[0]) * zoom;
    assert.ok(left > pane.x + pane.width, `the new block's place starts at ${left}`);
    await waitFor("the new block in view", async () => {
      const box = await page.locator(node("gain")).boundingBox();
      return box && within(box, pane);
    });
    await screenshot("walkthrough-added-in-view");
  });

  it("keeps the last name when the field is left empty, and takes at most 64 characters", async () => {
    const dir = await newProject("blank", "Named");
    await openFromLibrary("Named");
    await page.fill(".editor .title-input", "");
    await page.locator(".editor .title-input").blur();
    assert.equal(await page.inputValue(".editor .title-input"), "Named");
    await page.fill(".editor .title-input", "x".repeat(330));
    assert.equal((await page.inputValue(".editor .title-input")).length, 64);
    await written(dir, (p) => p.product.name === "x".repeat(64));
    await page.click(".editor .back");
    await page.waitForSelector(".library .card");
    // The long name is cut short on its card and leaves the last edited's Open button on screen.
    const open = await page.locator(".hero .primary").boundingBox();
    const screen = page.viewportSize();
    assert.ok(open && open.x + open.width <= screen.width, "Open is on screen");
    await screenshot("walkthrough-long-name");
  });

  it("cuts 300-character names with an ellipsis wherever they are shown", async () => {
    const long = (kind) => `${kind} ${"wide name ".repeat(40)}`.slice(0, 300);
    const source = readProject(path.join(repo, "examples", "effect"));
    const dir = await newProject("blank", "Long names");
    const project = structuredClone(source);
    project.product = { ...project.product, name: long("Plugin") };
    for (const control of project.parameters) control.name = long("Control");
    for (const preset of project.presets) Object.assign(preset, { name: long("Preset") });
    for (const block of project.graph.nodes) block.label = long("Block");
    let bound = null;
    const name = (layers, at) =>
      layers.forEach((layer, i) => {
        layer.name = long("Layer");
        const where = at === "" ? `$.gui.layers[${i}]` : `${at}.children[${i}]`;
        if (typeof layer.param === "string") bound ??= where;
        if (Array.isArray(layer.children)) name(layer.children, where);
      });
    name(project.gui.layers, "");
    fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project));
    fs.cpSync(path.join(repo, "examples", "effect", "assets"), path.join(dir, "assets"), {
      recursive: true,
    });
    // Each place: how to bring it on screen, the element, the box it must stay in, and how it
    // is cut: on one line with an ellipsis, at its last line (clamp), or as a field whose text
    // ends in an ellipsis.
    const tab = (label) => () => page.click(`.tab:has-text("${label}")`);
    const places = [
      { show: () => page.click(node("wide")), at: ".editor .title-input", kind: "field" },
      { at: `${node("wide")} .ov-node-title`, box: node("wide") },
      { at: ".inspector .controlled-by", box: ".inspector", kind: "clamp" },
      { show: tab("Controls"), at: ".control-row-name", box: ".controls-list" },
      { at: ".picker-button .block-title", box: ".destination-row" },
      { at: ".shown-row select", box: ".controls-main", kind: "field" },
      { show: () => page.click(".picker-button"), at: ".picker-heading .block-title" },
      { show: tab("Presets"), at: ".preset-row-name", box: ".presets-list" },
      { at: ".preset-value .k-label", box: ".preset-value", kind: "clamp" },
      { at: ".preset-value .face-label", box: ".preset-values" },
      { show: tab("Look"), at: ".layer-row .layer-title", box: ".layer-list" },
      {
        show: () => page.click(`.layer-row[data-path="${bound}"]`),
        at: ".look-right select",
        box: ".look-right",
        kind: "field",
      },
    ];
    await openFromLibrary(long("Plugin"));
    await page.waitForSelector(".sound-canvas .ov-node");
    const failures = [];
    for (const place of places) {
      if (place.show) {
        await place.show();
        await page.waitForTimeout(300);
        await screenshot(`walkthrough-long-names-${places.indexOf(place)}`);
      }
      const element = page.locator(place.at).first();
      if (await element.waitFor({ timeout: 3000 }).catch(() => true)) {
        failures.push({ at: place.at, missing: true });
        continue;
      }
      const found = await element.evaluate(
        (e, { box, kind }) => {
          const style = getComputedStyle(e);
          const cut =
            kind === "clamp"
              ? e.scrollHeight > e.clientHeight && style.webkitLineClamp !== "none"
              : (kind === "field" || e.scrollWidth > e.clientWidth) &&
                style.textOverflow === "ellipsis";
          const own = e.getBoundingClientRect();
          const outer = box ? e.closest(box)?.getBoundingClientRect() : null;
          const right = Math.min(innerWidth, outer?.right ?? innerWidth);
          return { cut, inside: own.right <= right + 1, right: own.right, room: right };
        },
        { box: place.box ?? null, kind: place.kind ?? "line" },
      );
      if (!found.cut || !found.inside) failures.push({ at: place.at, ...found });
    }
    assert.deepEqual(failures, []);
  });

  it("shows a failed audio file whole at the smallest window, naming the file", async () => {
    await newProject("blank", "Message");
    await page.setViewportSize({ width: 1080, height: 680 });
    try {
      await openFromLibrary("Message");
      const bad = path.join(studio.home, "broken-take.wav");
      fs.writeFileSync(bad, "not a wave file");
      await dropFiles(browser.context, studio, [bad]);
      const message = page.locator(".transport .drop-hint.message");
      await message.waitFor();
      const box = await message.boundingBox();
      assert.ok(box.width >= 300 && box.height >= 16, JSON.stringify(box));
      assert.match(await message.textContent(), /broken-take\.wav/);
      await screenshot("walkthrough-message-1080");
    } finally {
      await page.setViewportSize({ width: 1360, height: 860 });
    }
  });
});
