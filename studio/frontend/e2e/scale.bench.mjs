// The page with big projects, in chromium through the loopback adapter (not
// run by the tests). Figures are main-thread work per pointer move beyond the
// page's idle work (chromium's own counters), and ratios taken in this one run
// so that the machine's load cancels out:
// - Sound tab, 3 and 200 blocks: opening from the library until every block is
//   drawn with every cable between the blocks drawn, a hover over the blocks
//   and a block drag;
// - Look tab, 8 and 500 layers: opening the tab until the stage and the layer
//   rows that fill the column are drawn, a hover over the stage and a layer
//   drag on it;
// - Controls tab: the main thread's share while idle with the meters polled
//   (the preview playing), and a knob turn on the face against a hover over it;
// - and what the browser itself costs for a turn and for moving meters, on a
//   bare page (browser-floor.mjs): the least those ratios and shares can be.
// Small and big projects take turns, each measured ROUNDS times (medians).
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/scale.bench.mjs
//
// ORVANE_PAGE names a built page folder to serve in place of the studio's own.
import fs from "node:fs";
import path from "node:path";
import {
  commandCaller,
  median,
  openPage,
  projectWritten,
  spreadRects,
  startBenchStudio,
} from "./fixture.mjs";
import { browserFloor } from "./browser-floor.mjs";
import { fetchTime, hoverAndTurn, mainThread, pressedMover } from "./main-thread.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const ROUNDS = Number(process.env.ORVANE_BENCH_ROUNDS ?? 3);
// ORVANE_BENCH_ONLY: a comma-separated choice of "sound", "look", "controls" and "floor".
const only = process.env.ORVANE_BENCH_ONLY?.split(",") ?? ["sound", "look", "controls", "floor"];
const MOVES = 90;
const COLUMNS = 20;
const ms = (v) => `${v.toFixed(1)} ms`;
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;

/** A chain of `count` blocks, input and output included, with cables skipping ahead. */
function graphOf(count) {
  const inner = count - 2;
  const ids = ["in", ...Array.from({ length: inner }, (_, i) => `b${i}`), "out"];
  const nodes = ids.map((id, i) => ({
    id,
    type: i === 0 ? "input" : i === ids.length - 1 ? "output" : i % 3 ? "gain" : "filter",
  }));
  const connections = ids.slice(1).map((to, i) => `${ids[i]} -> ${to}`);
  for (let i = 0; i + 3 < inner && connections.length < count * 1.5; i++)
    connections.push(`b${i} -> b${i + 3}`);
  const positions = Object.fromEntries(
    ids.map((id, i) => [id, [(i % COLUMNS) * 230, Math.floor(i / COLUMNS) * 120]]),
  );
  return { graph: { nodes, connections }, parameters: [], editor: { positions } };
}

/** `count` rectangles over a 1200 x 800 window, the last one on top in the middle. */
function layersOf(count) {
  const layers = spreadRects(count);
  layers[count - 1] = { ...layers[count - 1], x: 560, y: 380, w: 80, h: 40 };
  return { gui: { size: [1200, 800], layers } };
}

const { browser, studio, stop } = await startBenchStudio(studioPath, {
  page: process.env.ORVANE_PAGE ?? null,
});
try {
  const { page } = await openPage(browser.context, studio);
  await page.waitForSelector(".library");
  const call = commandCaller(page);
  const make = async (name, fields) => {
    const dir = await call("create_project", { template: "blank", name, vendor: "Ada" });
    const file = path.join(dir, "project.json");
    const project = JSON.parse(fs.readFileSync(file, "utf8"));
    fs.writeFileSync(file, JSON.stringify({ ...project, ...fields }));
    return dir;
  };
  await make("Blocks3", graphOf(3));
  await make("Blocks200", graphOf(200));
  const layerDirs = {
    8: await make("Layers8", layersOf(8)),
    500: await make("Layers500", layersOf(500)),
  };
  const knobs = graphOf(3);
  knobs.parameters = Array.from({ length: 16 }, (_, i) => ({
    id: `c${i + 1}`,
    name: `Control ${i + 1}`,
    min: 0,
    max: 100,
    default: 50,
    unit: "%",
    decimals: 0,
    targets: [{ node: "b0", param: "gain", from: -24, to: 6 }],
  }));
  await make("Knobs", knobs);
  // The meter polls are held (mainThread) except while the idle share is measured.
  const figures = await mainThread(browser.context, page);

  /** From the library: a click on the project until its tab `ready(given)` holds, in ms. */
  const opening = (name, ready, given = null) =>
    page.evaluate(
      async ([name, ready, given]) => {
        const done = new Function("given", `return (${ready})(given)`);
        const start = performance.now();
        [...document.querySelectorAll(".library .card *")]
          .find((e) => e.children.length === 0 && e.textContent.trim() === name)
          .click();
        for (;;) {
          await new Promise((r) => requestAnimationFrame(r));
          if (done(given)) {
            // The frame that shows it is laid out and painted before the time is taken.
            await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
            return performance.now() - start;
          }
        }
      },
      [name, ready.toString(), given],
    );
  const toLibrary = async () => {
    await page.click(".editor .back");
    await page.waitForSelector(".library .card");
    await page.waitForTimeout(300);
  };
  const open = async (name) => {
    await page.reload();
    await page.waitForSelector(".library .card");
    await page.click(`.library .card:has-text("${name}")`);
    await page.waitForSelector(".editor");
  };
  /** Main-thread work per move of a hover from above left of `from`, and of a drag from it. */
  const hoverAndDrag = async (from, step) => {
    await page.mouse.move(from.x - 200, from.y - 100);
    await figures.background(2000);
    const hover = await figures.perMove(MOVES, async () => {
      for (let i = 1; i <= MOVES; i++) {
        await page.mouse.move(from.x - 200 + i * 4, from.y - 100 + ((i * 7) % 200));
        await page.waitForTimeout(16);
      }
    });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    const move = await pressedMover(browser.context, page);
    const drag = await figures.perMove(MOVES, async () => {
      for (let i = 1; i <= MOVES; i++) {
        await move(...step(i));
        await page.waitForTimeout(16);
      }
    });
    await page.mouse.up();
    return { hover: hover.task, drag: drag.task, hoverPage: hover.page, dragPage: drag.page };
  };

  const work = (list, key) => median(list.map((f) => f[key]));
  /** A hover's and a drag's work per move: all of the main thread's, and the page's own script. */
  const perMove = (list, drag) => {
    const [hover, moved] = [work(list, "hover"), work(list, "drag")];
    const [hoverPage, movedPage] = [work(list, "hoverPage"), work(list, "dragPage")];
    return (
      `main-thread work per move: hover ${ms(hover)}, ${drag} ${ms(moved)} (${ratio(moved, hover)} of the hover); ` +
      `the page's own script (the adapter's fetch left out): hover ${ms(hoverPage)}, ${drag} ${ms(movedPage)}`
    );
  };
  /** The opening times and the work per move of a small and a big project, with their ratios. */
  const report = (tab, unit, drag, [small, big], opens, works) => {
    const [a, b] = [median(opens[small]), median(opens[big])];
    console.log(
      `${tab} opened: ${small} ${unit} ${ms(a)}, ${big} ${unit} ${ms(b)} (${ratio(b, a)})`,
    );
    for (const n of [small, big]) console.log(`${tab}, ${n} ${unit}, ${perMove(works[n], drag)}`);
    console.log(
      `${tab}, ${drag} at ${big} ${unit} against ${small}: ${ratio(work(works[big], "drag"), work(works[small], "drag"))}`,
    );
  };
  if (only.includes("sound")) {
    // The Sound tab.
    // Every block drawn is shown, and so is every cable between two of them (a cable's id is
    // its connection's text): cables drawn after the blocks count in the opening.
    const blocksReady = (connections) => {
      const nodes = [...document.querySelectorAll(".react-flow__node")];
      if (nodes.length === 0 || nodes.some((n) => n.style.visibility === "hidden")) return false;
      const drawn = new Set(nodes.map((n) => n.dataset.id));
      const cables = new Set(
        [...document.querySelectorAll(".react-flow__edge")]
          .filter((e) => e.querySelector(".react-flow__edge-path"))
          .map((e) => e.dataset.id),
      );
      return connections.every((text) => {
        const [from, to] = text.split(" -> ");
        return !drawn.has(from) || !drawn.has(to) || cables.has(text);
      });
    };
    const soundFigures = { 3: [], 200: [] };
    await page.reload();
    await page.waitForSelector(".library .card");
    for (let round = 0; round < ROUNDS; round++)
      for (const n of [3, 200]) {
        soundFigures[n].push(
          await opening(`Blocks${n}`, blocksReady, graphOf(n).graph.connections),
        );
        await toLibrary();
      }
    const soundWork = { 3: [], 200: [] };
    for (let round = 0; round < ROUNDS; round++)
      for (const n of [3, 200]) {
        await open(`Blocks${n}`);
        await page.waitForSelector(".react-flow__node");
        await page.waitForTimeout(500);
        // The block nearest the middle of the canvas: the fitted view of a big graph leaves its
        // first blocks outside the canvas (under the palette), where a press reaches no block.
        const id = await page.evaluate(() => {
          const pane = document.querySelector(".react-flow").getBoundingClientRect();
          const distance = (node) => {
            const box = node.getBoundingClientRect();
            return Math.hypot(
              box.x + box.width / 2 - (pane.x + pane.width / 2),
              box.y + box.height / 2 - (pane.y + pane.height / 2),
            );
          };
          const blocks = [...document.querySelectorAll('.react-flow__node[data-id^="b"]')];
          return blocks.sort((a, b) => distance(a) - distance(b))[0].dataset.id;
        });
        const block = await page.locator(`.react-flow__node[data-id="${id}"]`).boundingBox();
        const from = { x: block.x + block.width / 2, y: block.y + block.height / 2 };
        soundWork[n].push(
          await hoverAndDrag(from, (i) => [from.x + i * 3, from.y + Math.sin(i / 8) * 40]),
        );
        const dropped = await page.locator(`.react-flow__node[data-id="${id}"]`).boundingBox();
        if (dropped.x - block.x < MOVES * 1.5)
          throw new Error(`the drag did not move block ${id} (${block.x} to ${dropped.x})`);
      }
    report("Sound tab", "blocks", "block drag", [3, 200], soundFigures, soundWork);
  }
  if (only.includes("look")) {
    // The Look tab.
    const lookFigures = { 8: [], 500: [] };
    const lookWork = { 8: [], 500: [] };
    for (let round = 0; round < ROUNDS; round++)
      for (const n of [8, 500]) {
        await open(`Layers${n}`);
        await page.waitForTimeout(300);
        const time = await page.evaluate(async (count) => {
          const start = performance.now();
          [...document.querySelectorAll('[role="tab"]')]
            .find((e) => e.textContent.includes("Look"))
            .click();
          for (;;) {
            await new Promise((r) => requestAnimationFrame(r));
            // Every layer's row, or as many as fill the column, and the stage.
            const rows = document.querySelectorAll(".layer-row");
            const column = document.querySelector(".look-left")?.getBoundingClientRect();
            const filled =
              rows.length === count ||
              (rows.length > 0 &&
                column &&
                rows[rows.length - 1].getBoundingClientRect().top > column.bottom);
            if (filled && document.querySelector(".gui-canvas")) {
              await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
              return performance.now() - start;
            }
          }
        }, n);
        lookFigures[n].push(time);
        await page.waitForTimeout(500);
        const canvas = await page.locator(".gui-canvas").boundingBox();
        const scale = canvas.width / 1200;
        const from = { x: canvas.x + 600 * scale, y: canvas.y + 400 * scale };
        lookWork[n].push(
          await hoverAndDrag(from, (i) => [from.x + (i % 40) * 2, from.y + Math.sin(i / 8) * 30]),
        );
        // The top layer moved, and its move (one undo step) is undone and saved: every round
        // drags it from the same place, not whatever another round's drag left under the pointer.
        const outline = await page.locator(".gui-overlay .selection").getAttribute("points");
        if (outline.startsWith("560 380 "))
          throw new Error(`the drag did not move the top layer (${outline})`);
        await page.keyboard.press("Control+z");
        await projectWritten(layerDirs[n], (p) => {
          const top = p.gui.layers[n - 1];
          return top.x === 560 && top.y === 380;
        });
      }
    report("Look tab", "layers", "layer drag", [8, 500], lookFigures, lookWork);
  }
  if (only.includes("controls")) {
    // The Controls tab: idle with the meters polled while the preview plays, and the face.
    await open("Knobs");
    await page.click('.tab:has-text("Controls")');
    await page.click('.control-row:has-text("Control 8")');
    await page.waitForSelector(".control-face-big .knob svg");
    await page.unroute(/\/ipc\/meters$/);
    const metrics = await browser.context.newCDPSession(page);
    await metrics.send("Performance.enable");
    await metrics.send("Profiler.enable");
    // The meter calls that go out, for the calls a second of each idle span.
    let meterCalls = 0;
    page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/ipc/meters") meterCalls += 1;
    });
    /** Shares of the wall time: all main-thread work, and the page's own script without the adapter's fetches. */
    const busy = async (wait) => {
      const calls = meterCalls;
      const read = async () =>
        Object.fromEntries(
          (await metrics.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]),
        );
      await metrics.send("Profiler.start");
      const before = await read();
      const start = performance.now();
      await page.waitForTimeout(wait);
      const after = await read();
      const wall = performance.now() - start;
      const { profile } = await metrics.send("Profiler.stop");
      const script = (after.ScriptDuration - before.ScriptDuration) * 1000;
      return {
        task: ((after.TaskDuration - before.TaskDuration) * 1000) / wall,
        page: (script - fetchTime(profile)) / wall,
        calls: ((meterCalls - calls) * 1000) / wall,
      };
    };
    const idleStopped = [];
    const idlePlaying = [];
    for (let round = 0; round < ROUNDS; round++) {
      idleStopped.push(await busy(2000));
      await page.click(".transport .play");
      await page.waitForTimeout(300);
      idlePlaying.push(await busy(2000));
      await page.click(".transport .play");
      await page.waitForTimeout(300);
    }
    await page.route(/\/ipc\/meters$/, () => undefined);
    await page.waitForTimeout(300);
    await figures.background(2000);
    const knob = await page.locator(".control-face-big .knob svg").boundingBox();
    const centre = { x: knob.x + knob.width / 2, y: knob.y + knob.height / 2 };
    const faceWork = [];
    for (let round = 0; round < ROUNDS; round++) {
      const { hover, turn } = await hoverAndTurn(browser.context, page, figures, centre, MOVES);
      faceWork.push({
        hover: hover.task,
        drag: turn.task,
        hoverPage: hover.page,
        dragPage: turn.page,
      });
    }
    const share = (list, key) => `${(median(list.map((f) => f[key])) * 100).toFixed(1)} %`;
    const rate = (list) => `${median(list.map((f) => f.calls)).toFixed(1)} meter calls a second`;
    console.log(
      `Controls tab idle with the meters polled, share of the main thread: stopped ${share(idleStopped, "task")} (the page's own script ${share(idleStopped, "page")}; ${rate(idleStopped)}), playing ${share(idlePlaying, "task")} (the page's own script ${share(idlePlaying, "page")}; ${rate(idlePlaying)})`,
    );
    console.log(`Controls tab face, ${perMove(faceWork, "knob turn")}`);
  }
  if (only.includes("floor")) {
    const floor = await browserFloor({ rounds: ROUNDS, moves: MOVES, median });
    console.log(
      `This browser on a bare page: a pointer move that turns an SVG dial ${ms(floor.turn)} of main-thread work, a hover over it ${ms(floor.hover)} (${ratio(floor.turn, floor.hover)}); two meter bars moved 30 times a second ${(floor.meters * 100).toFixed(1)} % of the main thread`,
    );
  }
} finally {
  await stop();
}
