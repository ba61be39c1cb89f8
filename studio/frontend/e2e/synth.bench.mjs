// Figures of the synth editor in headless chromium (not run by the tests), on
// a synth with 6 oscillators of all four kinds, 3 envelopes, 3 LFOs, the FM
// connections shown and all 16 matrix slots in use, playing into a PulseAudio
// null sink so that setting changes reach the engine live:
// - opening the editor: from the double-click on the block to the end of the
//   first frame that shows it, and the main thread's CPU time for it;
// - dragging a modulation chip across the editor: page script per pointer move
//   beyond the page's idle work, and the intervals of the frames that followed
//   the moves (frames come at the display's 60 Hz, so a frame that overruns
//   shows as 33 ms);
// - dragging a knob inside the editor beside dragging a knob of the block
//   inspector, measured alike: page script per move at 60 Hz beyond the idle
//   work, the engine call and the store's edit included.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/synth.bench.mjs
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {
  commandCaller,
  framesDuring,
  openPage,
  pageMetrics,
  startBenchStudio,
  toneWav,
} from "./fixture.mjs";
import { mainThread, perMoveText } from "./main-thread.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const KINDS = ["analog", "wavetable", "fm", "sample", "analog", "fm"];
const SOURCES = ["lfo1", "lfo2", "lfo3", "env2", "env3", "velocity", "key", "modwheel"];

const percentile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
};
const figures = (values) =>
  `median ${percentile(values, 0.5).toFixed(1)} ms, p95 ${percentile(values, 0.95).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;

/** The bench's synth: every part switched on, 16 slots moving knobs of the first tab. */
function fullSynth(descriptor) {
  const dests = descriptor.params
    .find((p) => p.name === "mod1.dest")
    .choices.filter((c) => c !== "off" && /^(osc\d|sub|noise)\./.test(c));
  const params = {
    "layout.oscillators": "6",
    "layout.filters": "2",
    "layout.envelopes": "3",
    "layout.lfos": "3",
    "layout.matrix": "on",
  };
  KINDS.forEach((kind, i) => {
    params[`osc${i + 1}.type`] = kind;
    params[`osc${i + 1}.unison`] = "3";
  });
  for (let k = 2; k <= 6; k++) params[`fm.${k}to${k - 1}`] = 0.3;
  for (let k = 1; k <= 16; k++) {
    params[`mod${k}.source`] = SOURCES[k % SOURCES.length];
    params[`mod${k}.dest`] = dests[(k * 7) % dests.length];
    params[`mod${k}.amount`] = k % 2 ? 0.4 : -0.3;
  }
  const zones = ["C3", "C4", "C5"].map((note, i) => ({
    file: `assets/samples/Piano_${note}.wav`,
    name: `Piano_${note}`,
    root: 48 + 12 * i,
    lo: [0, 55, 67][i],
    hi: [54, 66, 127][i],
  }));
  return { id: "synth", type: "synth", params, data: { samples: [null, null, null, zones] } };
}

const { browser, studio, stop } = await startBenchStudio(studioPath);
try {
  const { page } = await openPage(browser.context, studio);
  const call = commandCaller(page);
  const modules = await call("modules", {});
  const dir = await call("create_project", {
    template: "empty-instrument",
    name: "Synth bench",
    vendor: "",
  });
  const project = JSON.parse(
    studio.read(path.relative(studio.home, path.join(dir, "project.json"))),
  );
  project.parameters = [];
  fs.mkdirSync(path.join(dir, "assets", "samples"), { recursive: true });
  for (const note of ["C3", "C4", "C5"])
    fs.writeFileSync(path.join(dir, "assets", "samples", `Piano_${note}.wav`), toneWav(1));
  project.graph = {
    nodes: [
      fullSynth(modules.find((m) => m.type === "synth")),
      { id: "vol", type: "gain" },
      { id: "out", type: "output" },
    ],
    connections: ["synth -> vol", "vol -> out"],
  };
  await call("save_project", { dir, json: JSON.stringify(project) });
  await page.reload();
  await page.click("text=Synth bench");
  await page.waitForSelector('.react-flow__node[data-id="synth"]');
  const metrics = await pageMetrics(browser.context, page);
  // Per-move figures as the inspector's bench gives them, meter polls held.
  const moveWork = await mainThread(browser.context, page);

  /** Main-thread figures in ms over `act`: CPU time, tasks, script, style and layout. */
  async function counters(act) {
    const before = await metrics();
    await act();
    const after = await metrics();
    const ms = (name) => (after[name] - before[name]) * 1000;
    return {
      cpu: ms("ThreadTime"),
      task: ms("TaskDuration"),
      script: ms("ScriptDuration"),
      style: ms("RecalcStyleDuration"),
      layout: ms("LayoutDuration"),
    };
  }
  const work = (f) =>
    `main-thread CPU ${f.cpu.toFixed(2)} ms (tasks ${f.task.toFixed(2)} ms: script ${f.script.toFixed(2)}, style ${f.style.toFixed(2)}, layout ${f.layout.toFixed(2)})`;
  const median = (list) =>
    Object.fromEntries(
      Object.keys(list[0]).map((key) => [
        key,
        percentile(
          list.map((f) => f[key]),
          0.5,
        ),
      ]),
    );

  // Opening: the double-click reaches the block, the editor renders, and the
  // frame after it is drawn; closed again with Escape between the rounds.
  const opens = [];
  const openWork = [];
  for (let round = 0; round < 12; round++) {
    await page.waitForTimeout(300);
    let wall = 0;
    const figuresOfOpen = await counters(async () => {
      wall = await page.evaluate(async () => {
        const block = document.querySelector('.react-flow__node[data-id="synth"]');
        const start = performance.now();
        block.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true }));
        while (!document.querySelector(".synth-editor .se-card"))
          await new Promise((r) => setTimeout(r, 0));
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        return performance.now() - start;
      });
    });
    if (round > 0) {
      // The first includes loading the editor's code.
      opens.push(wall);
      openWork.push(figuresOfOpen);
    } else {
      // Cards below the body's first view are drawn after the first frame.
      await page.waitForSelector(".synth-editor .se-card.later", { state: "detached" });
      const cards = await page.locator(".synth-editor .se-card").count();
      const knobs = await page.locator(".synth-editor .knob").count();
      const rings = await page.locator(".synth-editor .k-mod").count();
      console.log(`the editor's first tab: ${cards} cards, ${knobs} knobs, ${rings} rings`);
      const folder = process.env.ORVANE_SCREENSHOTS;
      if (folder) await page.screenshot({ path: path.join(folder, "synth-bench.png") });
    }
    if (round < 11) {
      await page.keyboard.press("Escape");
      await page.waitForSelector(".synth-editor", { state: "detached" });
    }
  }
  console.log(
    `opening the synth editor, to the end of its first frame: ${figures(opens)}; ${work(median(openWork))} (median of 11)`,
  );

  // A chip dragged across the editor at 60 Hz, and knobs dragged up and down
  // at 60 Hz in the block inspector and in the editor.
  const chip = await page.locator('.se-chip[data-source="lfo2"]').boundingBox();
  const body = await page.locator(".se-body").boundingBox();
  const from = { x: chip.x + chip.width / 2, y: chip.y + chip.height / 2 };
  const moves = 120;
  await moveWork.background(3000);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  let chipWork;
  const chipFrames = await framesDuring(page, async () => {
    chipWork = await moveWork.perMove(moves, async () => {
      for (let i = 1; i <= moves; i++) {
        const t = i / moves;
        await page.mouse.move(
          from.x + (body.width * 0.8 - from.x) * t,
          from.y + (body.y + body.height * 0.7 - from.y) * t + Math.sin(i / 6) * 30,
        );
        await page.waitForTimeout(16);
      }
    });
  });
  await page.mouse.up();
  await page.keyboard.press("Escape"); // nothing is armed after a drag: this closes
  console.log(
    `dragging a chip over the editor: ${perMoveText(chipWork)}; ${chipFrames.length} frames after moves, ${figures(chipFrames)}`,
  );

  async function knobDrag(selector) {
    const box = await page.locator(selector).first().boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    const f = await moveWork.perMove(moves, async () => {
      for (let i = 1; i <= moves; i++) {
        await page.mouse.move(x, y - (i % 60) * 1.5);
        await page.waitForTimeout(16);
      }
    });
    await page.mouse.up();
    await page.waitForTimeout(600);
    return f;
  }

  await page.waitForSelector(".synth-editor", { state: "detached" });
  const inspector = [];
  const editor = [];
  for (let round = 0; round < 3; round++) {
    await page.click('.react-flow__node[data-id="vol"]');
    await page.waitForSelector(".inspector .knob svg");
    inspector.push(await knobDrag(".inspector .knob svg"));
    await page.dblclick('.react-flow__node[data-id="synth"]');
    await page.waitForSelector(".synth-editor");
    editor.push(await knobDrag('[data-mod-dest="osc1.level"] svg'));
    await page.keyboard.press("Escape");
    await page.waitForSelector(".synth-editor", { state: "detached" });
  }
  console.log(`knob drag in the block inspector: ${perMoveText(median(inspector))} (median of 3)`);
  console.log(`knob drag in the synth editor: ${perMoveText(median(editor))} (median of 3)`);
  console.log(
    `load average ${os
      .loadavg()
      .map((l) => l.toFixed(2))
      .join(" ")}`,
  );
} finally {
  await stop();
}
