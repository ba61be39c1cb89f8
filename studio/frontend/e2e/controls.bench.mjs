// Page-side figures of the Controls tab in chromium (not run by the tests):
// with 128 controls, each moving a slider of a custom DSP block, the page
// script per move of a 60 Hz drag of the big face (with the share of the
// loopback adapter's requests), and how many moves took longer than one frame
// to paint (the list row, the face and the value-now cells follow the value),
// from the browser's own counters; then the same drag on a value face of a
// preset in the Presets tab.
//
// ORVANE_BENCH_PAGE names another built page folder to serve (to compare two builds).
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/controls.bench.mjs
import path from "node:path";
import { commandCaller, openPage, startBenchStudio } from "./fixture.mjs";
import { mainThread, perMoveText, pressedMover } from "./main-thread.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const BLOCKS = 8;
const SLIDERS = 16;

const { browser, studio, stop } = await startBenchStudio(studioPath, {
  page: process.env.ORVANE_BENCH_PAGE ?? null,
});
try {
  const { page } = await openPage(browser.context, studio);
  const call = commandCaller(page);
  const dir = await call("create_project", { template: "blank", name: "Bench", vendor: "" });
  const project = JSON.parse(
    studio.read(path.relative(studio.home, path.join(dir, "project.json"))),
  );
  const blocks = Array.from({ length: BLOCKS }, (_, b) => `fx${b + 1}`);
  const ids = ["in", ...blocks, "out"];
  project.graph = {
    nodes: [
      { id: "in", type: "input" },
      ...blocks.map((id) => ({ id, type: "dsp", data: { code: "desc: Pass\n@sample\n" } })),
      { id: "out", type: "output" },
    ],
    connections: ids.slice(1).map((id, i) => `${ids[i]} -> ${id}`),
  };
  project.parameters = blocks.flatMap((node, b) =>
    Array.from({ length: SLIDERS }, (_, s) => ({
      id: `c${b * SLIDERS + s + 1}`,
      name: `Control ${b * SLIDERS + s + 1}`,
      min: 0,
      max: 100,
      default: 50,
      unit: "%",
      decimals: 0,
      targets: [{ node, param: `s${s + 1}`, from: 0, to: 1 }],
    })),
  );
  project.presets = [{ name: "Bench", values: {} }];
  delete project.gui;
  await call("save_project", { dir, json: JSON.stringify(project) });
  await page.reload();
  await page.click("text=Bench");
  await page.waitForSelector(".sound-tab");
  await page.click('.tab:has-text("Controls")');
  await page.click('.control-row:has-text("Control 64")');
  await page.waitForSelector(".control-face-big .knob svg");
  const figures = await mainThread(browser.context, page);
  await page.evaluate(() => {
    window.slowMoves = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        if (entry.name === "pointermove") window.slowMoves.push(entry.duration);
    }).observe({ type: "event", durationThreshold: 16 });
  });

  const box = await page.locator(".control-face-big .knob svg").boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const moves = 120;
  // The page's own background work (level-meter polls and the like), taken off the drag's figures.
  await figures.background(3000);
  await page.mouse.move(x, y);
  await page.mouse.down();
  const move = await pressedMover(browser.context, page);
  const drag = await figures.perMove(moves, async () => {
    for (let i = 1; i <= moves; i += 1) {
      await move(x, y - (i % 60) * 1.5);
      await page.waitForTimeout(16);
    }
  });
  await page.mouse.up();
  const slow = await page.evaluate(() => window.slowMoves);
  console.log(
    `face drag with ${BLOCKS * SLIDERS} controls at 60 Hz: ${perMoveText(drag)}; ${slow.length} of ${moves} moves took longer than 16 ms to paint${slow.length ? ` (slowest ${Math.max(...slow).toFixed(0)} ms)` : ""}`,
  );

  // The same drag on one of the preset's value faces (a live edit of the preset per move).
  await page.click('.tab:has-text("Presets")');
  const face = page.locator(".preset-value .knob svg").nth(63);
  await face.scrollIntoViewIfNeeded();
  const at = await face.boundingBox();
  await page.evaluate(() => (window.slowMoves = []));
  await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
  await page.mouse.down();
  const presetDrag = await figures.perMove(moves, async () => {
    for (let i = 1; i <= moves; i += 1) {
      await move(at.x + at.width / 2, at.y + at.height / 2 - (i % 60) * 1.5);
      await page.waitForTimeout(16);
    }
  });
  await page.mouse.up();
  const slowPreset = await page.evaluate(() => window.slowMoves);
  console.log(
    `a preset's value face dragged at 60 Hz: ${perMoveText(presetDrag)}; ${slowPreset.length} of ${moves} moves took longer than 16 ms to paint${slowPreset.length ? ` (slowest ${Math.max(...slowPreset).toFixed(0)} ms)` : ""}`,
  );
} finally {
  await stop();
}
