// Page-side figures of the block inspector in chromium (not run by the tests):
// page script per knob move in a 60 Hz drag beyond the page's idle work (with
// the share of the loopback adapter's requests), and the main thread's work per
// key typed into a 50 KB custom DSP program with highlighting, from the
// browser's own counters.
//
// ORVANE_BENCH_PAGE names another built page folder to serve (to compare two builds).
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/inspector.bench.mjs
import path from "node:path";
import {
  commandCaller,
  launchBrowser,
  openPage,
  pageMetrics,
  startSoundServer,
  startStudio,
} from "./fixture.mjs";
import { mainThread, perMoveText } from "./main-thread.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const line = "x = fl.svf(spl0) * 0.5 + sin($pi * 0.25); // a line of some forty-odd bytes\n";
const program =
  "desc: Big\nslider1:0<0,1>Mix\n@sample\n" + line.repeat(Math.ceil(50000 / line.length));

const sound = await startSoundServer();
const [browser, studio] = await Promise.all([
  launchBrowser(),
  startStudio(studioPath, {
    soundServer: sound.server,
    signedIn: "ada@example.com",
    page: process.env.ORVANE_BENCH_PAGE ?? null,
  }),
]);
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
  const metrics = await pageMetrics(browser.context, page);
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
  const drag = await figures.perMove(moves, async () => {
    for (let i = 1; i <= moves; i += 1) {
      await page.mouse.move(x, y - (i % 60) * 1.5);
      await page.waitForTimeout(16);
    }
  });
  await page.mouse.up();
  console.log(`knob drag at 60 Hz: ${perMoveText(drag)}, the store's edit included`);

  await page.click('.react-flow__node[data-id="fx"]');
  await page.waitForSelector(".inspector .cm-content");
  // The floor of this machine: typing into the plug-in's name field.
  await page.evaluate(() => {
    window.keyTimes = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        if (entry.name === "keydown") window.keyTimes.push(entry.duration);
    }).observe({ type: "event", durationThreshold: 16 });
  });
  await page.click(".topbar .title-input");
  await page.keyboard.press("End");
  const floorBefore = await metrics();
  for (let i = 0; i < 30; i += 1) {
    await page.keyboard.type("a");
    await page.waitForTimeout(30);
  }
  const floorAfter = await metrics();
  const floorSlow = await page.evaluate(() => window.keyTimes);
  console.log(
    `floor, typing the plug-in's name: ${30 - floorSlow.length} of 30 keys painted within 16 ms; main-thread work ${(((floorAfter.TaskDuration - floorBefore.TaskDuration) * 1000) / 30).toFixed(2)} ms per key`,
  );
  await page.click('.react-flow__node[data-id="fx"]');
  await page.waitForSelector(".inspector .cm-content");
  // Event timing: from each key's event to the next frame after it was handled.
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
    await page.evaluate(() => (window.keyTimes = []));
    const keys = 60;
    const beforeTyping = await metrics();
    for (let i = 0; i < keys; i += 1) {
      await page.keyboard.type(i % 12 === 11 ? " " : "a");
      await page.waitForTimeout(30);
    }
    const afterTyping = await metrics();
    const slow = await page.evaluate(() => window.keyTimes);
    const per = (name) => (((afterTyping[name] - beforeTyping[name]) * 1000) / keys).toFixed(2);
    console.log(
      `typing ${where}${block === "fx" ? ` of a ${Math.round(program.length / 1000)} KB program` : ""}: ${slow.length} keys took longer than 16 ms to paint (slowest ${slow.length ? Math.max(...slow).toFixed(0) : "<16"} ms); main-thread work ${per("TaskDuration")} ms per key, script ${per("ScriptDuration")} ms, including the highlighter's parse of the rest of the program in idle time`,
    );
  }
} finally {
  await browser.close();
  await studio.stop();
  await sound.stop();
}
