// Look tab figures in chromium through the loopback adapter (not run by the
// tests): a Try-mode drag at 1200 x 800 (DPR 1 and 2, patches as the stage
// asks for them and whole frames) with the frames it changes, the page's
// cost per changed frame and per unchanged (empty) answer, the round trip
// of gui_move_layer, and the layer list redrawn after a nudge on a layout of
// 300 layers.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/look-bench.mjs
//
// ORVANE_PAGE names a built page folder to serve in place of the studio's own.
import fs from "node:fs";
import path from "node:path";
import { commandCaller, openPage, startBenchStudio } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const { browser, studio, stop } = await startBenchStudio(studioPath, {
  page: process.env.ORVANE_PAGE ?? null,
});

const percentile = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

try {
  const { page } = await openPage(browser.context, studio);
  await page.waitForSelector(".library");
  const call = commandCaller(page);
  const dir = await call("create_project", { template: "drive", name: "Bench", vendor: "Ada" });
  const file = path.join(dir, "project.json");
  const project = JSON.parse(fs.readFileSync(file, "utf8"));
  const layout = await call("gui_default_layout", { dir, json: JSON.stringify(project) });
  // The automatic interface drawn at 1200 x 800: one knob cell per control, scaled up.
  const [W0, H0] = layout.size;
  project.gui = {
    size: [1200, 800],
    layers: [
      { type: "group", x: 0, y: 0, w: 1200, h: 800, content: [W0, H0], children: layout.layers },
    ],
  };
  fs.writeFileSync(file, JSON.stringify(project));
  const opened = await call("open_project", { dir });
  await call("gui_load", { dir, json: opened.json });
  const { boxes } = await call("gui_boxes", {});
  const knob = boxes.find(
    (b) => /children\[\d+\]\.children\[\d+\]$/.test(b.path) && b.quad[2] - b.quad[0] > 60,
  );
  const kx = (knob.quad[0] + knob.quad[2]) / 2;
  const ky = (knob.quad[1] + knob.quad[5]) / 2;

  // As the stage asks (patches since the frame shown), and whole frames as before.
  for (const dpr of [1, 2])
    for (const patches of [true, false]) {
      const figures = await page.evaluate(
        async ([w, h, x, y, patches]) => {
          const post = (n, a) => fetch(`/ipc/${n}`, { method: "POST", body: JSON.stringify(a) });
          const canvas = document.createElement("canvas");
          canvas.width = w;
          canvas.height = h;
          const g = canvas.getContext("2d");
          let since = 0;
          const frame = async (force) =>
            (
              await post("gui_frame", patches ? { w, h, force, since } : { w, h, force })
            ).arrayBuffer();
          // The stage's drawing: a whole frame, or each area of a patch at its place.
          const draw = (bytes) => {
            if (!patches) {
              if (bytes.byteLength !== w * h * 4) return false;
              g.putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);
              return true;
            }
            if (bytes.byteLength === 0) return false;
            const v = new DataView(bytes);
            since = v.getUint32(0, true);
            const n = v.getUint32(4, true);
            let at = 8 + 16 * n;
            for (let i = 0; i < n; i++) {
              const [ax, ay, aw, ah] = [0, 1, 2, 3].map((k) =>
                v.getUint32(8 + 16 * i + 4 * k, true),
              );
              const pixels = new Uint8ClampedArray(bytes, at, aw * ah * 4);
              g.putImageData(new ImageData(pixels, aw, ah), ax, ay);
              at += aw * ah * 4;
            }
            return true;
          };
          // Every run starts with the knob at its lowest value: a drag far down first.
          for (const [kind, at] of [
            [0, y],
            [1, y + 2000],
            [2, y + 2000],
          ])
            await post("gui_mouse", { kind, x, y: at, mods: 0, clicks: kind ? 0 : 1, delta: 0 });
          draw(await frame(true));
          await post("gui_mouse", { kind: 0, x, y, mods: 0, clicks: 1, delta: 0 });
          const costs = [];
          const sizes = [];
          let changed = 0;
          const started = performance.now();
          for (let i = 0; i < 90; i++) {
            await post("gui_mouse", {
              kind: 1,
              x,
              y: y - (i % 60) * 2,
              mods: 0,
              clicks: 0,
              delta: 0,
            });
            const bytes = await frame(false);
            const t = performance.now();
            if (draw(bytes)) {
              changed += 1;
              sizes.push(bytes.byteLength / 1024);
            }
            costs.push(performance.now() - t);
          }
          const seconds = (performance.now() - started) / 1000;
          await post("gui_mouse", { kind: 2, x, y, mods: 0, clicks: 0, delta: 0 });
          const idle = [];
          for (let i = 0; i < 60; i++) {
            const bytes = await frame(false);
            const t = performance.now();
            draw(bytes);
            idle.push(performance.now() - t);
          }
          costs.sort((a, b) => a - b);
          idle.sort((a, b) => a - b);
          sizes.sort((a, b) => a - b);
          return {
            fps: changed / seconds,
            changed,
            p50: costs[45],
            p95: costs[85],
            idle: idle[57],
            kb: sizes[sizes.length >> 1] ?? 0,
          };
        },
        [1200 * dpr, 800 * dpr, kx, ky, patches],
      );
      console.log(
        `Try-mode drag 1200x800 DPR ${dpr} (HTTP, ${patches ? "patches" : "whole frames"}): ` +
          `${figures.fps.toFixed(1)} changed frames/s (${figures.changed}/90), ` +
          `page cost per frame p50 ${figures.p50.toFixed(2)} ms, p95 ${figures.p95.toFixed(2)} ms; ` +
          `unchanged answer p95 ${figures.idle.toFixed(3)} ms; answer ${figures.kb.toFixed(0)} KiB`,
      );
    }

  const moves = await page.evaluate(async (path) => {
    const times = [];
    for (let i = 0; i < 200; i++) {
      const t = performance.now();
      await (
        await fetch("/ipc/gui_move_layer", {
          method: "POST",
          body: JSON.stringify({ path, x: i % 50, y: 0 }),
        })
      ).json();
      times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    return { p50: times[100], p95: times[190] };
  }, "$.gui.layers[0]");
  console.log(
    `gui_move_layer round trip (HTTP): p50 ${moves.p50.toFixed(2)} ms, p95 ${moves.p95.toFixed(2)} ms`,
  );

  // 300 layers in the list: a nudge of the selected one until the list is painted again.
  project.gui.layers = Array.from({ length: 300 }, (_, i) => ({
    type: "rect",
    name: `Layer ${i}`,
    x: (i * 7) % 1100,
    y: (i * 13) % 700,
    w: 40,
    h: 30,
    fill: "#2a2a32",
  }));
  fs.writeFileSync(file, JSON.stringify(project));
  await page.reload();
  await page.click(".hero");
  await page.click('[role="tab"]:has-text("Look")');
  await page.waitForSelector(".layer-row");
  // A long list draws the rows in view: the column is scrolled down to the row first.
  const row = '.layer-row[data-path="$.gui.layers[150]"]';
  await page.evaluate(async (row) => {
    const column = document.querySelector(".look-left");
    while (
      !document.querySelector(row) &&
      column.scrollTop + column.clientHeight < column.scrollHeight
    ) {
      column.scrollTop += column.clientHeight / 2;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    }
  }, row);
  await page.click(row);
  // The page's work for one nudge: the edit, the repairs and the Look tab drawn again
  // (React flushes it in a microtask queued during the key's handler, before this one),
  // and of it the page's own, without the time spent in the loopback adapter's fetch
  // calls (the webview's message channel in the studio).
  await page.evaluate(() => {
    const send = window.fetch;
    window.benchFetchMs = 0;
    window.fetch = function (...args) {
      const t = performance.now();
      try {
        return send.apply(this, args);
      } finally {
        window.benchFetchMs += performance.now() - t;
      }
    };
  });
  const nudge = () =>
    page.evaluate(
      () =>
        new Promise((resolve) => {
          const [t, fetched] = [performance.now(), window.benchFetchMs];
          window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }));
          queueMicrotask(() =>
            queueMicrotask(() => {
              const all = performance.now() - t;
              resolve({ all, own: all - (window.benchFetchMs - fetched) });
            }),
          );
        }),
    );
  // Preview loads in flight: a nudge that finds one sends none itself (the loader sends
  // one more when it is answered), so nudges 30 ms apart measure that call or not as the
  // back end's speed decides. Each nudge of the second run starts with none in flight
  // and the answer drawn, and so always sends its own.
  let loading = 0;
  const loaded = (request) => {
    if (request.url().endsWith("/ipc/gui_load")) loading -= 1;
  };
  page.on("request", (request) => {
    if (request.url().endsWith("/ipc/gui_load")) loading += 1;
  });
  page.on("requestfinished", loaded);
  page.on("requestfailed", loaded);
  const settled = async () => {
    while (loading > 0) await page.waitForTimeout(5);
    await page.evaluate(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
    );
  };
  const p50 = (list, key) =>
    percentile(
      list.map((n) => n[key]),
      0.5,
    ).toFixed(1);
  const p95 = (list, key) =>
    percentile(
      list.map((n) => n[key]),
      0.95,
    ).toFixed(1);
  const runs = { "30 ms apart": [], "each with the preview loaded": [] };
  for (const [name, nudges] of Object.entries(runs)) {
    for (let i = 0; i < 60; i++) {
      if (nudges === runs["each with the preview loaded"]) await settled();
      nudges.push(await nudge());
      await page.waitForTimeout(30);
    }
    console.log(
      `nudge on 300 layers, ${name}, edit and redraw of the tab: p50 ${p50(nudges, "all")} ms, ` +
        `p95 ${p95(nudges, "all")} ms; the page's own (the adapter's fetch left out): ` +
        `p50 ${p50(nudges, "own")} ms, p95 ${p95(nudges, "own")} ms`,
    );
  }
} finally {
  await stop();
}
