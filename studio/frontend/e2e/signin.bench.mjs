// Page-side figures of the sign-in screen and the about box in chromium (not
// run by the tests), signed out against the fake service: the main-thread
// work per frame while the sign-in scene runs and while it is paused (the
// window lost the focus), the about stage's drawing per frame, and the frames
// the stage asks for once closed and, with reduced motion, between pointer
// moves. Three rounds each, with the machine's load beside them.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc npm run bench:signin
import os from "node:os";
import { launchBrowser, startStudio } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const ROUNDS = 3;
const SAMPLE_MS = 3000;

/** Times every animation-frame callback and counts the requests, from the page's first script on. */
function timeFrames() {
  const request = window.requestAnimationFrame.bind(window);
  window.frameLog = { requests: 0, times: [] };
  window.requestAnimationFrame = (callback) => {
    window.frameLog.requests += 1;
    return request((t) => {
      const start = performance.now();
      callback(t);
      window.frameLog.times.push(performance.now() - start);
    });
  };
}

const load = () =>
  os
    .loadavg()
    .map((l) => l.toFixed(2))
    .join(" ");
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
};

async function openSignIn(context, studio, { reduced = false } = {}) {
  const page = await context.newPage();
  if (reduced) await page.emulateMedia({ reducedMotion: "reduce" });
  await page.addInitScript(timeFrames);
  await page.goto(studio.url);
  await page.waitForSelector(".gate-block");
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () =>
    Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]),
    );
  return { page, metrics };
}

/** Frames the compositor delivered and the main thread's work over `ms`, counted in the page. */
async function sample(page, metrics, ms, countFrames) {
  const before = await metrics();
  const frames = await page.evaluate(
    ([ms, count]) =>
      new Promise((resolve) => {
        const gaps = [];
        let last = performance.now();
        const end = last + ms;
        if (!count) return setTimeout(() => resolve(gaps), ms);
        const tick = (t) => {
          gaps.push(t - last);
          last = t;
          if (t < end) requestAnimationFrame(tick);
          else resolve(gaps);
        };
        requestAnimationFrame(tick);
      }),
    [ms, countFrames],
  );
  const after = await metrics();
  const delta = (name) => after[name] - before[name];
  return {
    frames,
    taskMs: delta("TaskDuration") * 1000,
    styleMs: delta("RecalcStyleDuration") * 1000,
    styles: delta("RecalcStyleCount"),
    layouts: delta("LayoutCount"),
  };
}

/** The about box from the sheet's foot, and the sheet closed beneath it. */
async function openAbout(page) {
  await page.click(".sign-in .settings-button");
  await page.click(".about-open");
  await page.waitForSelector(".about-stage canvas");
  await page.evaluate(() => document.querySelector(".sheet-close").click());
  await page.waitForSelector(".sheet", { state: "detached" });
}

const [browser, studio] = await Promise.all([launchBrowser(), startStudio(studioPath)]);
try {
  console.log(`load average before: ${load()}`);
  const { page, metrics } = await openSignIn(browser.context, studio);
  await page.waitForTimeout(2500); // the scene has drawn itself in
  for (let round = 1; round <= ROUNDS; round += 1) {
    const running = await sample(page, metrics, SAMPLE_MS, true);
    const n = running.frames.length;
    console.log(
      `sign-in scene running, round ${round}: ${n} frames in ${SAMPLE_MS} ms, frame interval p50 ${quantile(running.frames, 0.5).toFixed(1)} ms, p95 ${quantile(running.frames, 0.95).toFixed(1)} ms, max ${Math.max(...running.frames).toFixed(1)} ms; main-thread work ${(running.taskMs / n).toFixed(2)} ms per frame (style ${(running.styleMs / n).toFixed(2)} ms); load ${load()}`,
    );
  }
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await page.waitForTimeout(200);
  for (let round = 1; round <= ROUNDS; round += 1) {
    const paused = await sample(page, metrics, SAMPLE_MS, false);
    const state = await page.evaluate(() => ({
      running: document.getAnimations().filter((a) => a.playState === "running").length,
      svgPaused: document.querySelector(".gate-cables").animationsPaused(),
    }));
    console.log(
      `sign-in scene paused, round ${round}: ${state.running} running animations, SVG animations paused: ${state.svgPaused}; over ${SAMPLE_MS} ms ${paused.styles} style passes, ${paused.layouts} layouts, main-thread work ${paused.taskMs.toFixed(1)} ms in all; load ${load()}`,
    );
  }
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));

  await openAbout(page);
  await page.waitForTimeout(1500); // past the reveal
  for (let round = 1; round <= ROUNDS; round += 1) {
    await page.evaluate(() => (window.frameLog.times = []));
    const before = await metrics();
    await page.waitForTimeout(SAMPLE_MS);
    const after = await metrics();
    const times = await page.evaluate(() => window.frameLog.times);
    const task = ((after.TaskDuration - before.TaskDuration) * 1000) / times.length;
    console.log(
      `about stage open, round ${round}: ${times.length} frames in ${SAMPLE_MS} ms, drawing p50 ${quantile(times, 0.5).toFixed(2)} ms, p95 ${quantile(times, 0.95).toFixed(2)} ms, max ${Math.max(...times).toFixed(2)} ms; main-thread work ${task.toFixed(2)} ms per frame; load ${load()}`,
    );
  }
  await page.keyboard.press("Escape");
  await page.waitForSelector(".about", { state: "detached" });
  await page.evaluate(() => (window.frameLog.requests = 0));
  await page.waitForTimeout(1000);
  console.log(
    `about stage closed: ${await page.evaluate(() => window.frameLog.requests)} frames asked for in 1000 ms`,
  );
  await page.close();

  const still = await openSignIn(browser.context, studio, { reduced: true });
  await openAbout(still.page);
  await still.page.waitForTimeout(300);
  await still.page.evaluate(() => (window.frameLog = { requests: 0, times: [] }));
  await still.page.waitForTimeout(1000);
  const idle = await still.page.evaluate(() => window.frameLog.requests);
  const box = await still.page.locator(".about-stage canvas").boundingBox();
  const moves = 30;
  for (let i = 0; i < moves; i += 1) {
    await still.page.mouse.move(box.x + 20 + i * 15, box.y + box.height / 2);
    await still.page.waitForTimeout(16);
  }
  await still.page.waitForTimeout(200);
  const moved = await still.page.evaluate(() => ({ ...window.frameLog }));
  await still.page.evaluate(() => (window.frameLog.requests = 0));
  await still.page.waitForTimeout(1000);
  const after = await still.page.evaluate(() => window.frameLog.requests);
  console.log(
    `about stage with reduced motion: ${idle} frames asked for in 1000 ms without the pointer; ${moved.requests} for ${moves} pointer moves (drawing max ${Math.max(...moved.times).toFixed(2)} ms); ${after} in the 1000 ms after them; load ${load()}`,
  );
} finally {
  await browser.close();
  await studio.stop();
}
