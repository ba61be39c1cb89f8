// Page-side figures of the block inspector in chromium (not run by the tests):
// page script per knob move in a 60 Hz drag beyond the page's idle work (with
// the share of the loopback adapter's requests), and the main thread's work per
// key typed into a 50 KB custom DSP program with highlighting, from the
// browser's own counters.
//
// ORVANE_BENCH_PAGE names another built page folder to serve (to compare two builds).
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/inspector.bench.mjs
import path from "node:path";
import { commandCaller, openPage, startBenchStudio } from "./fixture.mjs";
import { mainThread, perMoveText, pressedMover } from "./main-thread.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const line = "x = fl.svf(spl0) * 0.5 + sin($pi * 0.25); // a line of some forty-odd bytes\n";
const program =
  "desc: Big\nslider1:0<0,1>Mix\n@sample\n" + line.repeat(Math.ceil(50000 / line.length));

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
  project.parameters = [];
  project.graph = {
    nodes: [
      { id: "in", type: "input" },
      { id: "vol", type: "gain" },
      { id: "fx", type: "dsp", data: { code: program } },
      { id: "small", type: "dsp", data: { code: program.slice(0, 1000) } },
      { id: "out", type: "output" },
    ],
    connections: ["in -> vol", "vol -> fx", "fx -> small", "small -> out"],
  };
  await call("save_project", { dir, json: JSON.stringify(project) });
  await page.reload();
  await page.click("text=Bench");
  await page.waitForSelector(".sound-tab");
  const figures = await mainThread(browser.context, page);

  await page.click('.react-flow__node[data-id="vol"]');
  await page.waitForSelector(".inspector .knob svg");
  const box = await page.locator(".inspector .knob svg").first().boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const moves = 120;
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
  console.log(`knob drag at 60 Hz: ${perMoveText(drag)}, the store's edit included`);

  await page.click('.react-flow__node[data-id="fx"]');
  await page.waitForSelector(".inspector .cm-content");
  await page.evaluate(() => {
    window.keyTimes = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        if (entry.name === "keydown") window.keyTimes.push(entry.duration);
    }).observe({ type: "event", durationThreshold: 16 });
    // The floor of this machine: a plain text field outside the page's own script.
    const plain = document.createElement("textarea");
    plain.className = "bench-plain";
    plain.style.cssText = "position:fixed;left:8px;bottom:8px;width:320px;height:60px;z-index:99";
    document.body.append(plain);
  });
  const keys = 60;
  /** Types `keys` keys at about 20 a second; main-thread figures per key beyond the idle work. */
  const typing = async () => {
    await page.evaluate(() => (window.keyTimes = []));
    const work = await figures.perMove(keys, async () => {
      for (let i = 0; i < keys; i += 1) {
        await page.keyboard.type(i % 12 === 11 ? " " : "a");
        await page.waitForTimeout(30);
      }
    });
    const slow = await page.evaluate(() => window.keyTimes);
    return `${perMoveText(work).replaceAll("per move", "per key")}; ${slow.length} of ${keys} keys took longer than 16 ms to paint${slow.length ? ` (slowest ${Math.max(...slow).toFixed(0)} ms)` : ""}`;
  };
  await figures.background(3000);
  await page.click(".bench-plain");
  console.log(`floor, a plain text field: ${await typing()}`);
  await page.click(".topbar .title-input");
  await page.keyboard.press("End");
  console.log(`the plug-in's name: ${await typing()}`);
  await page.evaluate(() => document.querySelector(".bench-plain")?.remove());
  for (const [where, line, block] of [
    ["near the top", 3, "fx"],
    ["at the end", -1, "fx"],
    ["at the end (1 KB program, for comparison)", -1, "small"],
  ]) {
    if (block === "small") {
      await page.click('.react-flow__node[data-id="small"]');
      await page.waitForSelector(".inspector .cm-content");
      await page.click(".inspector .cm-line >> nth=3");
    }
    if (line >= 0) await page.click(`.inspector .cm-line >> nth=${line}`);
    else await page.keyboard.press("Control+End");
    await page.keyboard.press("End");
    // The highlighter's parse after the cursor's move is not the keys'.
    await page.waitForTimeout(500);
    console.log(
      `typing ${where}${block === "fx" ? ` of a ${Math.round(program.length / 1000)} KB program` : ""}: ${await typing()}`,
    );
  }
} finally {
  await stop();
}
