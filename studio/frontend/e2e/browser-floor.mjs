// What this browser itself costs for the interactions the scale bench measures,
// on a bare page with none of the studio in it: the figures that the page's
// ratios can be read against. A pointer move that changes one line of an SVG
// dial (the least a knob turn or a drag shows) against a hover over it, and
// two meter bars, each a cover on a layer of its own, moved 30 times a second.
import { launchBrowser } from "./fixture.mjs";
import { hoverAndTurn, mainThread } from "./main-thread.mjs";

const DIAL = `<!doctype html>
<body style="margin:0;background:#1c1d21">
<svg id="dial" width="86" height="86" viewBox="0 0 86 86" style="margin:100px;touch-action:none">
  <circle cx="43" cy="43" r="30" fill="#2a2d33" />
  <line id="pointer" x1="43" y1="43" x2="43" y2="20" stroke="#ecedef" stroke-width="2.6" />
</svg>
<script>
  const dial = document.getElementById("dial");
  const pointer = document.getElementById("pointer");
  let pressed = false;
  dial.addEventListener("pointerdown", (e) => {
    pressed = true;
    dial.setPointerCapture(e.pointerId);
  });
  dial.addEventListener("pointerup", () => (pressed = false));
  dial.addEventListener("pointermove", (e) => {
    if (!pressed) return;
    const a = e.clientY / 30;
    pointer.setAttribute("x2", String(43 + 23 * Math.sin(a)));
    pointer.setAttribute("y2", String(43 - 23 * Math.cos(a)));
  });
</script>`;

const METERS = `<!doctype html>
<style>
  .meter { width: 140px; height: 3px; margin: 4px; overflow: hidden; contain: strict;
    background: linear-gradient(90deg, #3a3 0 74%, #cc3 74% 90%, #c33 90% 100%); }
  .meter > span { display: block; height: 100%; background: #34373e;
    transform-origin: 100% 50%; will-change: transform; }
</style>
<body style="background:#1c1d21">
<div class="meter"><span></span></div><div class="meter"><span></span></div>
<script>
  const covers = [...document.querySelectorAll(".meter > span")];
  let tick = 0;
  setInterval(() => {
    tick += 1;
    covers.forEach((c, i) => (c.style.transform = "scaleX(" + ((tick * 7 + i * 13) % 100) / 100 + ")"));
  }, 33);
</script>`;

/** Shows `html` as a new document, with a global scope of its own. */
const show = (page, html) => page.goto(`data:text/html,${encodeURIComponent(html)}`);

/** The share of `ms` of wall time that the page's main thread spends on tasks. */
async function taskShare(context, page, ms) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const taskTime = async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration")
      .value * 1000;
  const before = await taskTime();
  const start = performance.now();
  await page.waitForTimeout(ms);
  const busy = (await taskTime()) - before;
  const share = busy / (performance.now() - start);
  await cdp.detach();
  return share;
}

/**
 * Per move, medians of `rounds`: a hover over the dial and a turn of it (ms of
 * main-thread work), and the meters' share of the main thread over 2 s.
 */
export async function browserFloor({ rounds, moves, median }) {
  // A browser of its own, with nothing else open in it.
  const browser = await launchBrowser();
  const { context } = browser;
  const page = await context.newPage();
  try {
    const hovers = [];
    const turns = [];
    const shares = [];
    for (let round = 0; round < rounds; round++) {
      await show(page, DIAL);
      const figures = await mainThread(context, page);
      const box = await page.locator("#dial").boundingBox();
      const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      await page.mouse.move(centre.x - 100, centre.y);
      await figures.background(1000);
      const { hover, turn } = await hoverAndTurn(context, page, figures, centre, moves);
      hovers.push(hover.task);
      turns.push(turn.task);

      await show(page, METERS);
      await page.waitForTimeout(300);
      shares.push(await taskShare(context, page, 2000));
    }
    return { hover: median(hovers), turn: median(turns), meters: median(shares) };
  } finally {
    await browser.close();
  }
}
