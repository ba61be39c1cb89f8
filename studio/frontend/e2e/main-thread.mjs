// Main-thread figures of a page interaction for the benches, from chromium's
// own counters: script and task time of a run beyond the page's background
// work, and how much of that script the loopback adapter's HTTP requests
// cost, from a CPU profile of the same run. The adapter stands in for the
// webview's message channel, whose cost is not the page's. The meter polls
// are held (their first request never answers, so they wait) to keep the
// background small on a loaded machine; what remains is measured on its own
// and scaled to the run's wall time.

/** Self time of the native fetch calls in a CPU profile, in ms. */
export function fetchTime(profile) {
  const fetches = new Set(
    profile.nodes.filter((n) => n.callFrame.functionName === "fetch" && !n.callFrame.url),
  );
  const ids = new Set([...fetches].map((n) => n.id));
  let us = 0;
  profile.samples.forEach((id, i) => {
    if (ids.has(id)) us += profile.timeDeltas[i] ?? 0;
  });
  return us / 1000;
}

export async function mainThread(context, page) {
  await page.route(/\/ipc\/meters$/, () => undefined);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await cdp.send("Profiler.enable");
  const metrics = async () =>
    Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]),
    );
  /** Script, task and fetch time (ms) and the wall time of one run. */
  const record = async (run) => {
    await cdp.send("Profiler.start");
    const before = await metrics();
    const start = performance.now();
    await run();
    const wall = performance.now() - start;
    const after = await metrics();
    const { profile } = await cdp.send("Profiler.stop");
    return {
      wall,
      script: (after.ScriptDuration - before.ScriptDuration) * 1000,
      task: (after.TaskDuration - before.TaskDuration) * 1000,
      fetch: fetchTime(profile),
    };
  };
  let idle = null;
  return {
    /** The page's background work, per ms of wall time, over `ms` without input. */
    async background(ms) {
      idle = await record(() => page.waitForTimeout(ms));
    },
    /**
     * Per move of `run` (which makes `moves` moves): page script and main-thread
     * work beyond the background, and of the script the adapter's fetches.
     */
    async perMove(moves, run) {
      const r = await record(run);
      const scale = idle ? r.wall / idle.wall : 0;
      const net = (key) => (r[key] - (idle ? idle[key] * scale : 0)) / moves;
      const script = net("script");
      const fetch = Math.max(0, net("fetch"));
      return { script, task: net("task"), fetch, page: script - fetch };
    },
  };
}

/** The figures of `perMove` as one line. */
export const perMoveText = (f) =>
  `page script ${f.script.toFixed(2)} ms per move beyond the page's idle work (the loopback adapter's fetch ${f.fetch.toFixed(2)} ms of it, the page's own ${f.page.toFixed(2)} ms), all main-thread work ${f.task.toFixed(2)} ms`;

/**
 * Moves of a pressed left button sent straight to the browser: Playwright's
 * own `mouse.move` runs its drag-and-drop probes in the page on every move
 * with a button down (about half a millisecond of script a move), which the
 * figures would count as the page's. `const move = await pressedMover(context, page)`
 * after `page.mouse.down()`, then `await move(x, y)`; `page.mouse.up()` ends it.
 */
export async function pressedMover(context, page) {
  const cdp = await context.newCDPSession(page);
  return (x, y) =>
    cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y, button: "left", buttons: 1 });
}

/**
 * The figures of `perMove` for `moves` moves of a hover about `centre`, then
 * of a turn: a press at `centre` and moves up from it, as a knob is turned.
 */
export async function hoverAndTurn(context, page, figures, centre, moves) {
  const hover = await figures.perMove(moves, async () => {
    for (let i = 1; i <= moves; i++) {
      await page.mouse.move(centre.x - 30 + (i % 60), centre.y - 20 + (i % 40));
      await page.waitForTimeout(16);
    }
  });
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down();
  const move = await pressedMover(context, page);
  const turn = await figures.perMove(moves, async () => {
    for (let i = 1; i <= moves; i++) {
      await move(centre.x, centre.y - (i % 60) * 1.5);
      await page.waitForTimeout(16);
    }
  });
  await page.mouse.up();
  return { hover, turn };
}
