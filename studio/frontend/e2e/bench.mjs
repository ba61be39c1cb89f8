// Page-side figures in chromium through the loopback adapter (not run by the
// tests): first paint after navigation, served from the table; `meters` p95
// while idle; a 1200x800 RGBA `gui_frame` from request to ImageData, where
// the back end has the command.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc npm run bench
import { launchBrowser, openPage, startStudio } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const [browser, studio] = await Promise.all([launchBrowser(), startStudio(studioPath)]);
try {
  const { page } = await openPage(browser.context, studio);
  // The shell's check view shows app_info once the bridge has answered.
  await page.goto(`${studio.base}/?check`);
  const paints = [];
  for (let i = 0; i < 5; i += 1) {
    await page.reload();
    await page.waitForSelector('[data-testid="app-info"]');
    paints.push(
      await page.evaluate(
        () => performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? -1,
      ),
    );
  }
  paints.sort((a, b) => a - b);
  console.log(`first paint after navigation: median ${paints[2].toFixed(1)} ms`);

  const meters = await page.evaluate(async () => {
    const times = [];
    for (let i = 0; i < 300; i += 1) {
      const start = performance.now();
      const r = await fetch("/ipc/meters", { method: "POST", body: '{"names":["out.peakL"]}' });
      await r.text();
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return { p50: times[150], p95: times[284] };
  });
  console.log(
    `meters (idle, HTTP): p50 ${meters.p50.toFixed(2)} ms, p95 ${meters.p95.toFixed(2)} ms`,
  );

  const frames = await page.evaluate(async () => {
    const w = 1200;
    const h = 800;
    const times = [];
    const started = performance.now();
    for (let i = 0; i < 60; i += 1) {
      const start = performance.now();
      const r = await fetch("/ipc/gui_frame", {
        method: "POST",
        body: JSON.stringify({ w, h, force: true }),
      });
      if (!r.ok) return { missing: await r.text() };
      const bytes = new Uint8ClampedArray(await r.arrayBuffer());
      if (bytes.length !== w * h * 4) return { missing: `answered ${bytes.length} bytes` };
      new ImageData(bytes, w, h);
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return { fps: 60000 / (performance.now() - started), p50: times[30], p95: times[57] };
  });
  if (frames.missing) console.log(`gui_frame: not measured (${frames.missing})`);
  else
    console.log(
      `gui_frame 1200x800 (HTTP): ${frames.fps.toFixed(1)} frames/s, request to ImageData p50 ${frames.p50.toFixed(1)} ms, p95 ${frames.p95.toFixed(1)} ms`,
    );
} finally {
  await browser.close();
  await studio.stop();
}
