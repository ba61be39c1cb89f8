// The Sound tab in chromium, on projects of a real studio: adding blocks,
// cabling, dropping blocks on cables, deleting, tidying, bending cables, the
// engine's error, an instrument project with its synth editor, and a sampler
// fed with recordings that plays into a PulseAudio null sink. Every step reads
// the project file the studio wrote.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/sound.test.mjs
// ORVANE_SCREENSHOTS names a folder for the tab's picture.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  dropFiles,
  launchBrowser,
  openPage,
  outLevels,
  projectWritten,
  queueDialogAnswers,
  readProject as readProjectIn,
  startSoundServer,
  startStudio,
  toneWav,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

let browser;
let sound;
let studio;
let page;
let commands;
const dirs = {};

/** Calls a command of the studio as the page does. */
const call = (command, args = {}) =>
  page.evaluate(
    async ([name, body]) => {
      const answer = await fetch(`/ipc/${name}`, { method: "POST", body: JSON.stringify(body) });
      return JSON.parse(await answer.text());
    },
    [command, args],
  );

const projectFile = (name) => path.join(dirs[name], "project.json");
const readProject = (name) => readProjectIn(dirs[name]);

/** Waits until the written project passes the check, and answers it. */
const written = (name, check, ms = 5000) => projectWritten(dirs[name], check, ms);

/** Writes a project's graph as the test needs it, before the studio opens it. */
function writeGraph(name, nodes, connections, editor) {
  const project = readProject(name);
  project.graph = { nodes, connections };
  project.parameters = [];
  if (editor) project.editor = editor;
  else delete project.editor;
  fs.writeFileSync(projectFile(name), JSON.stringify(project, null, 2));
}

const node = (id) => `.react-flow__node[data-id="${id}"]`;
const handle = (id, port) => `${node(id)} .react-flow__handle[data-handleid="${port}"]`;
const has = (project, text) => project.graph.connections.includes(text);
const types = (project) => project.graph.nodes.map((n) => n.type);

async function centre(selector) {
  const box = await page.locator(selector).boundingBox();
  assert.ok(box, `${selector} is on screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses at one point and moves to the other in steps; releases unless told not to. */
async function drag(from, to, { release = true, steps = 12 } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++)
    await page.mouse.move(
      from.x + ((to.x - from.x) * i) / steps,
      from.y + ((to.y - from.y) * i) / steps,
    );
  if (release) await page.mouse.up();
}

/** The screen point a fraction along a cable's drawn path. */
function alongCable(text, fraction = 0.5) {
  return page.evaluate(
    ([id, k]) => {
      const path = document.querySelector(
        `.react-flow__edge[data-id="${id}"] .react-flow__edge-path`,
      );
      const at = path.getPointAtLength(path.getTotalLength() * k);
      const m = path.getScreenCTM();
      return { x: m.a * at.x + m.c * at.y + m.e, y: m.b * at.x + m.d * at.y + m.f };
    },
    [text, fraction],
  );
}

async function openProject(name) {
  if (await page.locator(".editor .back").count()) await page.click(".editor .back");
  await page.click(`text=${name}`);
  await page.waitForSelector(".sound-canvas .ov-node");
}

async function addFromGroup(type, variant) {
  await page.click(`.palette-head[data-type="${type}"]`);
  await page.click(`.palette-variant:text-is("${variant}")`);
}

before(async () => {
  sound = await startSoundServer();
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com", soundServer: sound.server }),
  ]);
  ({ page, commands } = await openPage(browser.context, studio));
  for (const [name, template] of [
    ["Cables", "blank"],
    ["Broken", "blank"],
    ["Bends", "blank"],
    ["Keys", "empty-instrument"],
    ["Samples", "empty-instrument"],
  ])
    dirs[name] = await call("create_project", { template, name, vendor: "Ada" });
  const ends = [
    { id: "in", type: "input" },
    { id: "out", type: "output" },
  ];
  writeGraph("Cables", ends, ["in -> out"]);
  writeGraph("Broken", [ends[0], { id: "bad", type: "va" }, ends[1]], ["in -> bad", "bad -> out"]);
  writeGraph("Bends", ends, ["in -> out"], { positions: { in: [0, 0], out: [440, 220] } });
  await page.reload();
  await openProject("Cables");
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  await sound?.stop();
});

describe("the Sound tab on an effect project", () => {
  it("adds Volume in one click, written and sent to the engine within a second", async () => {
    commands.length = 0;
    await page.click('.palette-entry[data-type="gain"]');
    const project = await written(
      "Cables",
      (p) => types(p).includes("gain") && has(p, "in -> gain") && has(p, "gain -> out"),
      1000,
    );
    assert.deepEqual(project.graph.connections, ["in -> gain", "gain -> out"]);
    await waitFor("update_project", () => commands.some((c) => c.command === "update_project"));
    await page.waitForSelector(`${node("gain")} .ov-node.selected`);
  });

  it("adds a variant after the selected block and before the output", async () => {
    await addFromGroup("compressor", "Compressor");
    await written("Cables", (p) => has(p, "gain -> compressor") && has(p, "compressor -> out"));
    await page.click(node("out"));
    await addFromGroup("delay", "Stereo");
    const project = await written("Cables", (p) => has(p, "delay -> out"));
    assert.ok(has(project, "compressor -> delay"));
    assert.equal(project.graph.nodes.find((n) => n.id === "delay").params.mode, "stereo");
  });

  it("tidies with Ctrl+Y onto the 22 grid and fits the view", async () => {
    const viewport = () =>
      page.evaluate(() => document.querySelector(".react-flow__viewport").style.transform);
    const before = await viewport();
    await page.locator(".react-flow__pane").click({ position: { x: 300, y: 500 } });
    await page.keyboard.press("Control+y");
    const project = await written("Cables", (p) =>
      Object.values(p.editor?.positions ?? {}).every(([x, y]) => x % 22 === 0 && y % 22 === 0),
    );
    assert.equal(project.editor.cables, undefined);
    await waitFor("the view to fit", async () => (await viewport()) !== before, 3000);
    // The fit is animated: the next cases take places on screen once it has settled.
    let last = await viewport();
    await waitFor(
      "the view to settle",
      async () => {
        await page.waitForTimeout(100);
        const now = await viewport();
        const settled = now === last;
        last = now;
        return settled;
      },
      3000,
    );
  });

  it("connects into a compressor's second input with .sc, into its first without a port", async () => {
    await drag(await centre(handle("in", "out")), await centre(handle("compressor", "sc")));
    await written("Cables", (p) => has(p, "in -> compressor.sc"));
    await drag(await centre(handle("in", "out")), await centre(handle("compressor", "in")));
    await written("Cables", (p) => has(p, "in -> compressor"));
  });

  it("refuses a cable into a block upstream", async () => {
    const before = readProject("Cables").graph.connections;
    await drag(await centre(handle("delay", "out")), await centre(handle("gain", "in")));
    await page.waitForTimeout(600);
    assert.deepEqual(readProject("Cables").graph.connections, before);
  });

  it("paints the cables, which a block's drag covers until its drop", async () => {
    const at = await alongCable("gain -> compressor");
    const clip = { x: at.x - 4, y: at.y - 4, width: 9, height: 9 };
    const cable = '.react-flow__edge[data-id="gain -> compressor"]';
    const shown = await page.screenshot({ clip });
    await page.$eval(cable, (e) => (e.style.visibility = "hidden"));
    const hidden = await page.screenshot({ clip });
    await page.$eval(cable, (e) => (e.style.visibility = ""));
    assert.ok(!shown.equals(hidden), "the cable is painted where its path runs");
    const under = () =>
      page.evaluate(
        ({ x, y }) =>
          document.elementFromPoint(x, y)?.closest(".ov-edge, .drag-cover")?.getAttribute("class"),
        at,
      );
    assert.match(String(await under()), /ov-edge/);
    const from = await centre(node("delay"));
    await drag(from, { x: from.x + 30, y: from.y + 20 }, { release: false, steps: 3 });
    assert.equal(await under(), "drag-cover");
    // Back where it was before the drop: the next test finds it there.
    await page.mouse.move(from.x, from.y, { steps: 3 });
    await page.mouse.up();
    assert.match(String(await under()), /ov-edge/);
  });

  it("splices a delay dropped on the gain's outgoing cable, and selects it", async () => {
    await page.click(node("out"));
    const target = await alongCable("gain -> compressor");
    await drag(await centre(node("delay")), target);
    const project = await written("Cables", (p) => has(p, "gain -> delay"));
    assert.ok(has(project, "delay -> compressor"));
    assert.ok(has(project, "compressor -> out"));
    assert.ok(!has(project, "gain -> compressor"));
    await page.waitForSelector(`${node("delay")} .ov-node.selected`);
  });

  it("lights no cable under a dragged modulator and changes no cable when it lands", async () => {
    await page.click(node("out"));
    await addFromGroup("modulator", "LFO");
    await written("Cables", (p) => types(p).includes("modulator"));
    await page.waitForSelector(node("lfo"));
    const before = readProject("Cables").graph.connections;
    await drag(await centre(node("lfo")), await alongCable("in -> gain"), { release: false });
    assert.equal(await page.locator(".ov-edge .lit").count(), 0);
    await page.mouse.up();
    await written("Cables", (p) => p.editor.positions.lfo !== undefined);
    await page.waitForTimeout(400);
    assert.deepEqual(readProject("Cables").graph.connections, before);
  });

  it("joins the neighbours of a block deleted with the Delete key", async () => {
    await page.click(node("delay"));
    await page.keyboard.press("Delete");
    const project = await written("Cables", (p) => !types(p).includes("delay"));
    assert.ok(has(project, "gain -> compressor"), project.graph.connections.join(", "));
  });

  it("removes nothing when Delete is pressed with the output selected", async () => {
    const before = readProject("Cables").graph;
    await page.click(node("out"));
    await page.keyboard.press("Delete");
    await page.waitForTimeout(600);
    assert.deepEqual(readProject("Cables").graph, before);
  });

  it("selects the project's one sidechain input when it is added again", async () => {
    await page.click('.palette-entry[data-type="sidechain"]');
    await written("Cables", (p) => types(p).includes("sidechain"));
    await page.click(node("compressor"));
    await page.click('.palette-entry[data-type="sidechain"]');
    await page.waitForSelector(`${node("sidechain")} .ov-node.selected`);
    await page.waitForTimeout(400);
    assert.equal(types(readProject("Cables")).filter((t) => t === "sidechain").length, 1);
  });

  it("draws the ports on the blocks' edges without a transform or opacity of their own", async () => {
    const ports = await page.evaluate(() => {
      const view = document.querySelector(".react-flow__viewport");
      const scale = new DOMMatrix(getComputedStyle(view).transform).a;
      return [...document.querySelectorAll(".sound-canvas .react-flow__handle")].map((h) => {
        const block = h.closest(".ov-node");
        const edge = block.getBoundingClientRect();
        const border = getComputedStyle(block);
        const [left, top, right, bottom] = ["Left", "Top", "Right", "Bottom"].map((side) =>
          parseFloat(border[`border${side}Width`]),
        );
        const box = h.getBoundingClientRect();
        const style = getComputedStyle(h);
        return {
          id: `${h.closest(".react-flow__node").dataset.id}.${h.dataset.handleid}`,
          side: h.dataset.handlepos,
          index: [...block.querySelectorAll(`.ov-port.${h.classList[1]}`)].indexOf(h),
          io: block.classList.contains("io"),
          transform: style.transform,
          opacity: style.opacity,
          // The centre from the block's padding edge, and the padding box, in the canvas's units.
          x: (box.x + box.width / 2 - edge.x) / scale - left,
          y: (box.y + box.height / 2 - edge.y) / scale - top,
          width: edge.width / scale - left - right,
          height: edge.height / scale - top - bottom,
        };
      });
    });
    // The blocks' ports and the modulator's handle (a block has the handle at its top only
    // while a modulation line ends on it).
    assert.ok(ports.length > 8, String(ports.length));
    const near = (a, b) => Math.abs(a - b) < 0.05;
    for (const p of ports) {
      assert.equal(p.transform, "none", p.id);
      assert.equal(p.opacity, "1", p.id);
      // The outlined ends' ports sit up by their border, on the line of the others'.
      const row = 28 + 22 * p.index - (p.io ? 1.5 : 0);
      const [x, y] = {
        left: [0, row],
        right: [p.width, row],
        top: [p.width / 2, 0],
        bottom: [p.width / 2, p.height],
      }[p.side];
      assert.ok(near(p.x, x) && near(p.y, y), `${p.id} at ${p.x}, ${p.y}, not ${x}, ${y}`);
    }
  });

  it("lays each block's icon and lone title out in one row at its top, the title centred on the icon", async () => {
    const rows = await page.evaluate(() => {
      const view = document.querySelector(".react-flow__viewport");
      const scale = new DOMMatrix(getComputedStyle(view).transform).a;
      return [...document.querySelectorAll(".sound-canvas .ov-node")]
        .filter((block) => block.querySelector(":scope > .ov-node-title"))
        .map((block) => {
          const edge = block.getBoundingClientRect();
          const style = getComputedStyle(block);
          const [left, top] = [style.borderLeftWidth, style.borderTopWidth].map(parseFloat);
          // In the canvas's units from the block's padding edge.
          const place = (element) => {
            const box = element.getBoundingClientRect();
            const x = (box.x - edge.x) / scale - left;
            const y = (box.y - edge.y) / scale - top;
            return { x, y, right: x + box.width / scale, middle: y + box.height / scale / 2 };
          };
          return {
            id: block.closest(".react-flow__node").dataset.id,
            inputs: block.querySelectorAll(".ov-port.target").length,
            height: edge.height / scale,
            icon: place(block.querySelector(".ov-node-icon")),
            title: place(block.querySelector(":scope > .ov-node-title")),
          };
        });
    });
    assert.ok(rows.length >= 4, String(rows.length));
    const near = (a, b) => Math.abs(a - b) < 0.05;
    for (const { id, inputs, height, icon, title } of rows) {
      // Past the padding (and the indent beside several labelled inputs), the icon's 30 px badge.
      const x = 14 + (inputs > 1 ? 28 : 0);
      assert.ok(near(icon.x, x) && near(icon.y, 10), `${id}'s icon at ${icon.x}, ${icon.y}`);
      assert.ok(near(title.x, icon.right + 10), `${id}'s title at ${title.x}`);
      assert.ok(near(title.middle, 25), `${id}'s title centred at ${title.middle}`);
      assert.ok(height >= 52, `${id} ${height} high`);
    }
  });

  it("carries a dragged block's cable along while the drag lasts, and keeps it where it is stored", async () => {
    // Where the cable ends from the port's centre: the same wherever the block is.
    const offset = async () => {
      const [end, port] = await Promise.all([
        alongCable("compressor -> out", 1),
        centre(handle("out", "in")),
      ]);
      return { x: end.x - port.x, y: end.y - port.y };
    };
    const resting = await offset();
    const gap = async () => {
      const now = await offset();
      return Math.hypot(now.x - resting.x, now.y - resting.y);
    };
    const stored = (p) => p.editor.positions.out;
    const before = stored(readProject("Cables")).join();
    const from = await centre(node("out"));
    await drag(from, { x: from.x - 60, y: from.y + 30 }, { release: false, steps: 6 });
    // The block follows the pointer on the grid.
    const moved = await centre(node("out"));
    assert.ok(from.x - moved.x > 30 && moved.y - from.y > 10, JSON.stringify([from, moved]));
    assert.ok((await gap()) < 1, "the cable ends at the dragged block's port");
    await page.mouse.up();
    await written("Cables", (p) => stored(p).join() !== before);
    const element = page.locator(node("out"));
    assert.equal(await element.evaluate((e) => e.style.translate), "");
    assert.ok((await gap()) < 1, "the cable ends at the dropped block's port");
    const [x, y] = stored(readProject("Cables"));
    assert.equal(await element.evaluate((e) => e.style.transform), `translate(${x}px, ${y}px)`);
  });

  it("moves a block with one save_project and one undo step", async () => {
    const start = readProject("Cables").editor.positions.sidechain;
    await page.waitForTimeout(1200);
    commands.length = 0;
    const from = await centre(node("sidechain"));
    await drag(from, { x: from.x + 90, y: from.y + 45 }, { steps: 15 });
    const moved = await written(
      "Cables",
      (p) => p.editor.positions.sidechain.join() !== start.join(),
    );
    await page.waitForTimeout(600);
    const names = commands.map((c) => c.command);
    assert.equal(names.filter((n) => n === "save_project").length, 1, names.join(" "));
    assert.equal(names.filter((n) => n === "update_project").length, 0, names.join(" "));
    assert.ok(moved.editor.positions.sidechain.every(Number.isInteger));
    await page.keyboard.press("Control+z");
    await written("Cables", (p) => p.editor.positions.sidechain.join() === start.join());
  });

  it("moves dots along the cables while the preview plays, unless motion is reduced", async () => {
    const flow = () =>
      page.evaluate(() => {
        const style = getComputedStyle(document.querySelector(".ov-edge .flow"));
        const { animationName: animation, display, opacity, stroke } = style;
        return { animation, display, opacity, stroke };
      });
    // Until the preview plays, the cables have no path for the dots at all.
    assert.equal(await page.locator(".ov-edge .flow").count(), 0);
    await page.evaluate(() => document.documentElement.classList.add("playing"));
    await page.waitForSelector(".ov-edge .flow");
    assert.equal((await flow()).animation, "cable-flow");
    await waitFor(
      "the dots to fade in",
      async () => (await flow()).stroke === "rgba(255, 255, 255, 0.75)",
      3000,
    );
    await page.emulateMedia({ reducedMotion: "reduce" });
    assert.equal((await flow()).display, "none");
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await page.screenshot({
      path: process.env.ORVANE_SCREENSHOTS
        ? path.join(process.env.ORVANE_SCREENSHOTS, "sound.png")
        : undefined,
    });
    await page.evaluate(() => document.documentElement.classList.remove("playing"));
    // Stopped, the dots stand still and fade out by their colour, not by an opacity: one
    // piece fewer per cable to layer on each frame.
    assert.equal((await flow()).animation, "none");
    await waitFor(
      "the dots to fade out",
      async () => (await flow()).stroke === "rgba(255, 255, 255, 0)",
      3000,
    );
    assert.equal((await flow()).opacity, "1");
  });
});

describe("a cable's route", () => {
  it("stores a moved grip under the cable's text, and forgets it on double-click", async () => {
    const text = "in -> out";
    await openProject("Bends");
    await page.mouse.click(...Object.values(await alongCable(text, 0.3)));
    const grip = `.react-flow__edge[data-id="${text}"] .grip`;
    await page.waitForSelector(grip);
    const from = await centre(grip);
    const axis = await page.getAttribute(grip, "data-axis");
    const to = axis === "x" ? { x: from.x + 40, y: from.y } : { x: from.x, y: from.y + 40 };
    await drag(from, to, { steps: 6 });
    const project = await written("Bends", (p) => p.editor?.cables?.[text] !== undefined);
    assert.deepEqual(Object.keys(project.editor.cables[text]), [axis]);
    await page.dblclick(grip);
    await written("Bends", (p) => p.editor?.cables?.[text] === undefined);
  });
});

describe("a picked-up cable end", () => {
  /** Presses on the cable just before the block it goes into, where its end is picked up. */
  const endOf = async (text, block, port) => {
    const at = await centre(handle(block, port));
    return { x: at.x - 14, y: at.y };
  };

  it("moves the cable to the handle it is dropped on", async () => {
    await page.click(node("out"));
    await page.click('.palette-entry[data-type="gain"]');
    await written("Bends", (p) => has(p, "gain -> out") && has(p, "in -> gain"));
    await page.click(node("gain"));
    await addFromGroup("delay", "Stereo");
    await written("Bends", (p) => has(p, "gain -> delay") && has(p, "delay -> out"));
    await page.keyboard.press("Control+y");
    await page.waitForTimeout(500);
    await drag(await endOf("in -> gain", "gain", "in"), await centre(handle("delay", "in")));
    const project = await written("Bends", (p) => has(p, "in -> delay"));
    assert.ok(!has(project, "in -> gain"), project.graph.connections.join(", "));
  });

  it("unplugs the cable when the drop would close a loop, and writes no loop", async () => {
    await drag(await endOf("delay -> out", "out", "in"), await centre(handle("gain", "in")));
    const project = await written("Bends", (p) => !has(p, "delay -> out"));
    assert.ok(!has(project, "delay -> gain"), project.graph.connections.join(", "));
  });

  it("is picked up from the side, off the cable but within 24 px of its end", async () => {
    const zoom = await page.evaluate(() => {
      const view = document.querySelector(".react-flow__viewport");
      return new DOMMatrix(getComputedStyle(view).transform).a;
    });
    // 20 px from where the cable leaves the handle, 17 px above it: beside the cable's hover band.
    const box = await page.locator(handle("in", "out")).boundingBox();
    const end = { x: box.x + box.width, y: box.y + box.height / 2 };
    const from = { x: end.x + 10 * zoom, y: end.y - 17 * zoom };
    await page.mouse.move(from.x, from.y);
    await page.waitForSelector('.react-flow__edge[data-id="in -> delay"] .react-flow__edgeupdater');
    await drag(from, await centre(handle("gain", "out")));
    const project = await written("Bends", (p) => !has(p, "in -> delay"));
    assert.ok(has(project, "gain -> delay"), project.graph.connections.join(", "));
    await page.keyboard.press("Control+z");
    await written("Bends", (p) => has(p, "in -> delay"));
  });
});

describe("the remove button", () => {
  it("removes the selected cable", async () => {
    // Pressed near its start: the button shows on the middle of the longest stretch.
    await page.mouse.click(...Object.values(await alongCable("in -> delay", 0.08)));
    await page.click(".cable-remove");
    const project = await written("Bends", (p) => !has(p, "in -> delay"));
    assert.ok(has(project, "gain -> delay"), project.graph.connections.join(", "));
  });
});

describe("the engine's error", () => {
  it("shows the engine's text until the fix, which clears it", async () => {
    await openProject("Broken");
    // Opening brings the old block type up to date and sends the project back at once: the
    // banner ends with the engine's answer to that version, which is the file as then saved.
    await page.waitForSelector(".save-state.saved");
    const { error } = await call("open_project", { dir: dirs.Broken });
    assert.ok(error, "the engine refuses the graph");
    const banner = page.locator(".engine-error");
    await banner.waitFor();
    const text = await banner.textContent();
    assert.ok(text.includes(error), text);
    assert.ok(text.includes("The plugin keeps playing the last working version."), text);
    await page.click(node("bad"));
    await page.keyboard.press("Delete");
    await written("Broken", (p) => has(p, "in -> out"));
    await banner.waitFor({ state: "detached" });
  });
});

describe("an instrument project", () => {
  it("hides the unconnected input and starts the palette with the sound sources", async () => {
    await openProject("Keys");
    assert.equal(await page.locator(node("in")).count(), 0);
    assert.equal(await page.locator(node("out")).count(), 1);
    assert.equal(
      await page.locator(".palette .panel-title").first().textContent(),
      "Sound sources",
    );
  });

  it("builds a synth from a starting sound, and adds nothing when cancelled", async () => {
    const synths = (p) => p.graph.nodes.filter((n) => n.type === "synth");
    const before = readProject("Keys").graph.nodes.length;
    await page.click('.palette [data-type="synth"]');
    await page.waitForSelector(".synth-builder");
    await page.click('.synth-builder button:text-is("Cancel")');
    await page.waitForSelector(".synth-builder", { state: "detached" });
    assert.equal(readProject("Keys").graph.nodes.length, before);

    await page.click('.palette [data-type="synth"]');
    await page.click('.synth-builder .sound:has-text("Organ")');
    const updated = page.waitForResponse((r) => r.url().endsWith("/ipc/update_project"));
    await page.click('.synth-builder button:text-is("Create the synth")');
    const project = await written("Keys", (p) => synths(p).length === 1);
    const params = synths(project)[0].params;
    assert.equal(params["layout.oscillators"], "3");
    assert.equal(params["layout.filters"], "0");
    assert.deepEqual(
      [1, 2, 3].map((k) => params[`osc${k}.type`]),
      ["analog", "analog", "analog"],
    );
    const answer = await updated;
    assert.ok(answer.ok, await answer.text());
    // The engine's answer is its error text, or nothing.
    const body = JSON.parse(await answer.text());
    assert.equal(typeof body === "string" ? body : null, null);
    await page.waitForSelector(".synth-editor");
    const tabs = await page.locator(".se-tabs .tab").allTextContents();
    assert.deepEqual(tabs, ["Oscillators", "Envelopes", "LFOs", "Matrix", "Voice"]);
    const folder = process.env.ORVANE_SCREENSHOTS;
    if (folder) await page.screenshot({ path: path.join(folder, "synth-editor.png") });
  });

  it("fills a matrix slot from an armed chip and a knob, and closes on Escape", async () => {
    await page.click('.se-chip:text-is("LFO 1")');
    await page.waitForSelector(".synth-editor.targeting");
    await page.click('[data-mod-dest="osc2.level"]');
    const project = await written("Keys", (p) =>
      p.graph.nodes.some((n) => n.type === "synth" && n.params["mod2.dest"] === "osc2.level"),
    );
    const params = project.graph.nodes.find((n) => n.type === "synth").params;
    assert.equal(params["mod2.source"], "lfo1");
    assert.equal(await page.locator(".synth-editor.targeting").count(), 0);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".synth-editor", { state: "detached" });
  });

  it("fills a slot from a chip dragged onto a knob, and rings that knob", async () => {
    const synth = readProject("Keys").graph.nodes.find((n) => n.type === "synth");
    await page.dblclick(node(synth.id));
    await page.waitForSelector(".synth-editor");
    const knob = '[data-mod-dest="osc3.level"]';
    assert.equal(await page.locator(`${knob} .k-mod`).count(), 0);
    await drag(await centre('.se-chip:text-is("Envelope 2")'), await centre(`${knob} svg`), {
      release: false,
    });
    // While dragged the chip's ghost follows the pointer and every destination is outlined.
    await page.waitForSelector(".synth-editor.targeting .se-ghost");
    await page.mouse.up();
    const project = await written("Keys", (p) =>
      p.graph.nodes.some((n) => n.type === "synth" && n.params["mod3.dest"] === "osc3.level"),
    );
    const params = project.graph.nodes.find((n) => n.type === "synth").params;
    assert.equal(params["mod3.source"], "env2");
    assert.equal(params["mod3.amount"], 0.5);
    const ring = page.locator(`${knob} .k-mod`);
    await ring.waitFor();
    assert.equal(await ring.getAttribute("stroke"), "#fbbf24");
    assert.equal(await page.locator(".synth-editor.targeting").count(), 0);
    const folder = process.env.ORVANE_SCREENSHOTS;
    if (folder) await page.screenshot({ path: path.join(folder, "synth-editor-ring.png") });
  });

  it("changes the FM routes with a pattern button, reloading the engine once", async () => {
    await page.click('.se-card button:text-is("Show the connections")');
    await page.waitForTimeout(1200);
    commands.length = 0;
    await page.click('.se-pattern:has-text("Stack")');
    const project = await written("Keys", (p) =>
      p.graph.nodes.some((n) => n.type === "synth" && n.params["fm.2to1"] === 0.3),
    );
    const params = project.graph.nodes.find((n) => n.type === "synth").params;
    assert.equal(params["fm.3to2"], 0.3);
    assert.equal(params["fm.3to1"], undefined);
    // Oscillators 2 and 3 are heard only through oscillator 1.
    assert.deepEqual([params["osc2.level"], params["osc3.level"]], [0, 0]);
    await page.waitForTimeout(1200);
    const names = commands.map((c) => c.command);
    assert.equal(names.filter((n) => n === "update_project").length, 1, names.join(" "));
    assert.ok(names.filter((n) => n === "gui_load").length <= 1, names.join(" "));
    assert.equal(await page.getAttribute('.se-pattern:has-text("Stack")', "aria-checked"), "true");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".synth-editor", { state: "detached" });
  });
});

describe("a sampler", () => {
  const sampler = (p) => p.graph.nodes.find((n) => n.type === "synth");
  const zones = (p) => sampler(p)?.data?.samples?.[0] ?? [];
  const spread = (p) => zones(p).map((z) => [z.root, z.lo, z.hi]);
  const recordings = {};

  before(async () => {
    for (const note of ["C4", "C5"]) {
      recordings[note] = path.join(studio.home, `Piano_${note}.wav`);
      fs.writeFileSync(recordings[note], toneWav(4));
    }
  });

  it("takes recordings dropped on the window into its first sample oscillator", async () => {
    await openProject("Samples");
    await page.click('.palette [data-type="synth"]');
    await page.click('.synth-builder .sound:has-text("Sampler")');
    await page.click('.synth-builder button:text-is("Create the synth")');
    await page.waitForSelector('.se-card[aria-label="Osc 1 recordings"]');
    await dropFiles(browser.context, studio, [recordings.C4, recordings.C5]);
    const project = await written("Samples", (p) => zones(p).length === 2);
    assert.deepEqual(spread(project), [
      [60, 0, 66],
      [72, 67, 127],
    ]);
    for (const zone of zones(project)) {
      assert.match(zone.file, /^assets\/samples\/Piano_C[45]\.wav$/);
      const copy = path.join(dirs.Samples, zone.file);
      assert.equal(fs.statSync(copy).size, fs.statSync(recordings.C4).size);
    }
    await page.waitForSelector(".sz-bar >> nth=1");
  });

  it("adds the files the open dialog answers through the card's button", async () => {
    // Each Remove takes the selected zone away.
    await page.click('.sz-editor button:text-is("Remove")');
    await page.click('.sz-editor button:text-is("Remove")');
    await written("Samples", (p) => zones(p).length === 0);
    await queueDialogAnswers(browser.context, studio, [[recordings.C4, recordings.C5]]);
    const updated = page.waitForResponse(
      (r) => r.url().endsWith("/ipc/update_project") && r.request().postData().includes("C5"),
    );
    await page.click('button:text-is("+ Add samples")');
    const project = await written("Samples", (p) => zones(p).length === 2);
    assert.deepEqual(spread(project), [
      [60, 0, 66],
      [72, 67, 127],
    ]);
    for (const zone of zones(project)) assert.ok(fs.existsSync(path.join(dirs.Samples, zone.file)));
    const answer = await updated;
    assert.equal(JSON.parse(await answer.text()), null);
    await page.waitForSelector(".sz-row.on:has-text('Piano_C4')");
    const folder = process.env.ORVANE_SCREENSHOTS;
    if (folder) await page.screenshot({ path: path.join(folder, "synth-recordings.png") });
  });

  it("plays note 60 from its recordings into the OUT meter", async () => {
    assert.ok((await outLevels(page)).every((w) => w === 0));
    commands.length = 0;
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.down("KeyA");
    await waitFor("play_note", () => commands.some((c) => c.command === "play_note"));
    assert.deepEqual(commands.find((c) => c.command === "play_note").args, {
      kind: 0,
      key: 60,
      value: 0.8,
    });
    await waitFor("the OUT meter", async () => (await outLevels(page)).some((w) => w > 0), 2000);
    await page.keyboard.up("KeyA");
  });
});
