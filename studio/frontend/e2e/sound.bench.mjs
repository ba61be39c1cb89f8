// Figures of the Sound tab's canvas in headless chromium with software
// rendering (not run by the tests): a graph of 200 blocks and 300 cables,
// its first draw from the click that opens it to the end of the painted frame
// that shows it (the back end's open_project included), the frame intervals while the view pans and zooms (frames come
// at the display's 60 Hz, so a frame that overruns shows as 33 ms), the
// page's work for each step of dragging one block, the frame intervals of a
// drag by the browser's own input, and the main thread's work for each move
// of a drag at 60 Hz beyond the page's idle work (style, layout, paint and
// layering of the frame included: a load on the machine slows it down but
// adds little to it).
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/sound.bench.mjs
//
// ORVANE_PAGE names a built page folder to serve in place of the studio's own.
import fs from "node:fs";
import path from "node:path";
import { framesDuring, launchBrowser, openPage, startStudio, waitFor } from "./fixture.mjs";
import { mainThread, perMoveText } from "./main-thread.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const BLOCKS = 198;
const COLUMNS = 20;

function bigGraph() {
  const ids = ["in", ...Array.from({ length: BLOCKS }, (_, i) => `b${i}`), "out"];
  const nodes = ids.map((id, i) => ({
    id,
    type: i === 0 ? "input" : i === ids.length - 1 ? "output" : i % 3 ? "gain" : "filter",
  }));
  const connections = ids.slice(1).map((to, i) => `${ids[i]} -> ${to}`);
  for (let i = 0; connections.length < 300; i++) connections.push(`b${i} -> b${i + 3}`);
  const positions = Object.fromEntries(
    ids.map((id, i) => [id, [(i % COLUMNS) * 230, Math.floor(i / COLUMNS) * 120]]),
  );
  return { graph: { nodes, connections }, positions };
}

const p95 = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))];
};

const [browser, studio] = await Promise.all([
  launchBrowser(),
  startStudio(studioPath, { signedIn: "ada@example.com", page: process.env.ORVANE_PAGE ?? null }),
]);
try {
  const { page } = await openPage(browser.context, studio);
  const dir = await page.evaluate(async () => {
    const body = JSON.stringify({ template: "blank", name: "Big", vendor: "Ada" });
    const answer = await fetch("/ipc/create_project", { method: "POST", body });
    return JSON.parse(await answer.text());
  });
  const file = path.join(dir, "project.json");
  const project = JSON.parse(fs.readFileSync(file, "utf8"));
  const { graph, positions } = bigGraph();
  Object.assign(project, { graph, parameters: [], editor: { positions } });
  fs.writeFileSync(file, JSON.stringify(project));
  const opening = await page.evaluate(async (folder) => {
    const start = performance.now();
    const answer = await fetch("/ipc/open_project", {
      method: "POST",
      body: JSON.stringify({ dir: folder }),
    });
    await answer.text();
    return performance.now() - start;
  }, dir);
  await page.reload();
  await page.waitForSelector("text=Big");

  const drawFirst = () =>
    page.evaluate(async () => {
      const start = performance.now();
      // The project's name in the library; the click reaches what opens it.
      [...document.querySelectorAll("body *")]
        .find((e) => e.children.length === 0 && e.textContent.trim() === "Big")
        .click();
      for (;;) {
        await new Promise((r) => requestAnimationFrame(r));
        const nodes = document.querySelectorAll(".react-flow__node");
        const edges = document.querySelectorAll(".react-flow__edge-path");
        // Blocks and cables out of view are not drawn at all. Once every block is shown, the
        // frame that shows them is laid out and painted before the time is taken.
        if (
          nodes.length > 0 &&
          edges.length > 0 &&
          [...nodes].every((n) => n.style.visibility !== "hidden")
        ) {
          await new Promise((r) => setTimeout(r, 0));
          return performance.now() - start;
        }
      }
    });
  // The first opening in a fresh page, then again from the library a few times.
  const draws = [await drawFirst()];
  for (let i = 0; i < 4; i++) {
    await page.click(".editor .back");
    await page.waitForSelector("text=Big");
    await page.waitForTimeout(500);
    draws.push(await drawFirst());
  }
  const again = draws.slice(1).sort((a, b) => a - b);

  const box = await page.locator(".react-flow__pane").boundingBox();
  const empty = await page.evaluate(({ x, y, width, height }) => {
    for (let py = y + height - 30; py > y + 60; py -= 7)
      for (let px = x + 60; px < x + width - 30; px += 7)
        if (document.elementFromPoint(px, py)?.classList.contains("react-flow__pane"))
          return { x: px, y: py };
    return null;
  }, box);
  const panZoom = await framesDuring(page, async () => {
    for (let round = 0; round < 3; round++) {
      await page.mouse.move(empty.x, empty.y);
      await page.mouse.down();
      for (let i = 1; i <= 40; i++)
        await page.mouse.move(empty.x + i * 6 * (round % 2 ? -1 : 1), empty.y + i * 2);
      await page.mouse.up();
      for (let i = 0; i < 20; i++) await page.mouse.wheel(0, i < 10 ? -60 : 60);
    }
  });

  await page.click(".react-flow__controls-fitview");
  await page.waitForTimeout(400);
  // Each step of the drag as the page handles it: the move event, the canvas's
  // update and the style and layout of the frame (painting happens off the
  // main thread in software rendering).
  const drag = await page.evaluate(async () => {
    const element = document.querySelector('.react-flow__node[data-id="b45"]');
    const box = element.getBoundingClientRect();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    const mouse = (type, target, dx, dy) =>
      target.dispatchEvent(
        new MouseEvent(type, {
          bubbles: true,
          cancelable: true,
          view: window,
          clientX: x + dx,
          clientY: y + dy,
          button: 0,
          buttons: type === "mouseup" ? 0 : 1,
        }),
      );
    const settle = () => new Promise((r) => setTimeout(r, 0));
    mouse("mousedown", element, 0, 0);
    await settle();
    const times = [];
    for (let i = 1; i <= 120; i++) {
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const start = performance.now();
      mouse("mousemove", window, i * 3, Math.sin(i / 8) * 40);
      await settle();
      document.body.getBoundingClientRect();
      times.push(performance.now() - start);
    }
    mouse("mouseup", window, 360, 0);
    return times;
  });
  await waitFor(
    "the drag's save",
    () =>
      JSON.parse(fs.readFileSync(file, "utf8")).editor.positions.b45.join() !==
      positions.b45.join(),
  );
  // The same drag as the browser's own input, frame by frame.
  const block = await page.locator('.react-flow__node[data-id="b64"]').boundingBox();
  const from = { x: block.x + block.width / 2, y: block.y + block.height / 2 };
  const dragFrames = await framesDuring(page, async () => {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let i = 1; i <= 120; i++)
      await page.mouse.move(from.x + i * 3, from.y + Math.sin(i / 8) * 40);
    await page.mouse.up();
  });
  const figures = await mainThread(browser.context, page);
  await figures.background(3000);
  const other = await page.locator('.react-flow__node[data-id="b85"]').boundingBox();
  const at = { x: other.x + other.width / 2, y: other.y + other.height / 2 };
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  const moves = 120;
  const dragWork = await figures.perMove(moves, async () => {
    for (let i = 1; i <= moves; i++) {
      await page.mouse.move(at.x + i * 3, at.y + Math.sin(i / 8) * 40);
      await page.waitForTimeout(16);
    }
  });
  await page.mouse.up();

  console.log(
    `graph of 200 blocks and 300 cables: first draw ${draws[0].toFixed(0)} ms, opened again ${again.map((t) => t.toFixed(0)).join(" ")} ms (median ${((again[1] + again[2]) / 2).toFixed(0)}); the back end's open_project about ${opening.toFixed(0)} ms`,
  );
  console.log(
    `pan and zoom: ${panZoom.length} frames, p95 ${p95(panZoom).toFixed(1)} ms, max ${Math.max(...panZoom).toFixed(1)} ms`,
  );
  console.log(
    `dragging one block: ${drag.length} steps, p95 ${p95(drag).toFixed(1)} ms, max ${Math.max(...drag).toFixed(1)} ms`,
  );
  console.log(
    `dragging one block, frames: ${dragFrames.length} frames, p95 ${p95(dragFrames).toFixed(1)} ms, max ${Math.max(...dragFrames).toFixed(1)} ms`,
  );
  console.log(`dragging one block at 60 Hz: ${perMoveText(dragWork)}`);
} finally {
  await browser.close();
  await studio.stop();
}
