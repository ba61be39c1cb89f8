// Page-side figures in chromium through the loopback adapter (not run by the
// tests): first paint after navigation, served from the table, and the app's
// first screen (the window's own figure is bench_studio_window's); `meters` p95
// while idle; a 1200x800 RGBA `gui_frame` from request to ImageData, where
// the back end has the command; the library of 100 projects from the
// `list_projects` answer to its head and cards, with the longest task while
// the pictures follow; the transport bar's meter poll while the back end is
// held for 200 ms.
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

  // The page's first screen as the studio's window shows it at start: from
  // navigation to the frame that draws the app's first screen.
  await page.addInitScript(() => {
    new MutationObserver((_, observer) => {
      if (!document.querySelector(".app")) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => (window.__firstScreen = performance.now()), 0));
    }).observe(document, { childList: true, subtree: true });
  });
  const screens = [];
  for (let i = 0; i < 5; i += 1) {
    await page.goto(`${studio.base}/`);
    screens.push(await page.waitForFunction(() => window.__firstScreen).then((h) => h.jsonValue()));
  }
  screens.sort((a, b) => a - b);
  console.log(`the app's first screen after navigation: median ${screens[2].toFixed(1)} ms`);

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

await libraryAndMeters();

async function libraryAndMeters() {
  const [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com" }),
  ]);
  try {
    const { page } = await openPage(browser.context, studio);
    await page.waitForSelector(".library");
    await page.evaluate(async () => {
      for (let i = 0; i < 100; i += 1)
        await fetch("/ipc/create_project", {
          method: "POST",
          body: JSON.stringify({ template: i % 2 ? "drive" : "glue", name: `P${i}`, vendor: "Me" }),
        });
    });
    await page.addInitScript(() => {
      const marks = (window.__libraryMarks = { cards: -1, pictures: -1, longest: 0 });
      new PerformanceObserver((list) => {
        for (const task of list.getEntries())
          marks.longest = Math.max(marks.longest, task.duration);
      }).observe({ type: "longtask", buffered: true });
      new MutationObserver(() => {
        const cards = document.querySelectorAll(".card").length;
        if (marks.cards < 0 && cards === 100 && document.querySelector(".library-title"))
          marks.cards = performance.now();
        if (marks.pictures < 0 && document.querySelectorAll(".card .has-img").length === 100)
          marks.pictures = performance.now();
      }).observe(document, { childList: true, subtree: true, attributes: true });
    });
    const draws = [];
    for (let i = 0; i < 5; i += 1) {
      await page.reload();
      await page.waitForFunction(() => window.__libraryMarks.cards > 0);
      draws.push(
        await page.evaluate(() => {
          const answered = performance
            .getEntriesByType("resource")
            .find((e) => e.name.endsWith("/ipc/list_projects"));
          return window.__libraryMarks.cards - answered.responseEnd;
        }),
      );
    }
    draws.sort((a, b) => a - b);
    console.log(
      `library of 100: list_projects answer to head and cards, median ${draws[2].toFixed(1)} ms, worst ${draws[4].toFixed(1)} ms`,
    );
    const pictures = await page.evaluate(async () => {
      const scroller = document.querySelector(".library-body");
      for (let y = 0; y < scroller.scrollHeight; y += 400) {
        scroller.scrollTop = y;
        await new Promise((r) => setTimeout(r, 30));
      }
      const end = performance.now() + 60000;
      while (window.__libraryMarks.pictures < 0 && performance.now() < end)
        await new Promise((r) => setTimeout(r, 50));
      return window.__libraryMarks;
    });
    console.log(
      `library of 100: all pictures after ${pictures.pictures.toFixed(0)} ms, longest task meanwhile ${pictures.longest.toFixed(1)} ms`,
    );

    await page.click(".card");
    await page.waitForSelector(".transport");
    let out = 0;
    let most = 0;
    const meters = (r) => new URL(r.url()).pathname === "/ipc/meters";
    page.on("request", (r) => meters(r) && (most = Math.max(most, (out += 1))));
    const done = (r) => meters(r) && (out -= 1);
    page.on("requestfinished", done);
    page.on("requestfailed", done);
    await new Promise((r) => setTimeout(r, 300));
    most = 0;
    process.kill(studio.pid, "SIGSTOP");
    await new Promise((r) => setTimeout(r, 200));
    const held = most;
    const resumed = Date.now();
    process.kill(studio.pid, "SIGCONT");
    await page.waitForResponse((r) => meters(r.request()));
    console.log(
      `meter poll with the back end held 200 ms: at most ${held} calls out, next answer ${Date.now() - resumed} ms after the hold`,
    );
  } finally {
    await browser.close();
    await studio.stop();
  }
}
