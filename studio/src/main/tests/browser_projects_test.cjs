// The project and GUI preview commands from the test page in Debian's
// chromium (headless), on orvane-studio-ipc playing into a PulseAudio null
// sink: a project made from Timbre is opened, its GUI loaded, a frame arrives
// as bytes of w x h x 4, a knob drag shows in get_params, and the thumbnail
// decodes in the page as a 560-pixel-wide PNG.
//
//   node browser_projects_test.cjs ORVANE_STUDIO_IPC TEST_PAGE_DIR
"use strict";
const { chromium } = require("playwright-core");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const studioPath = process.argv[2];
const testPage = process.argv[3];
let passed = 0;
let failed = 0;

function check(what, ok, detail = "") {
  if (ok) {
    passed += 1;
  } else {
    failed += 1;
    console.error(`FAILED: ${what} ${detail}`);
  }
}

async function waitFor(what, probe, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function accepts(socket) {
  return new Promise((resolve) => {
    const client = net.createConnection(socket);
    client.on("connect", () => {
      client.destroy();
      resolve(true);
    });
    client.on("error", () => resolve(false));
  });
}

function stop(child) {
  if (!child || child.exitCode !== null) return Promise.resolve();
  return new Promise((r) => {
    child.on("exit", r);
    child.kill("SIGTERM");
  });
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-browser-projects-"));
  const runtime = path.join(folder, "runtime");
  fs.mkdirSync(runtime, { mode: 0o700 });
  const socket = path.join(runtime, "native");
  const config = path.join(folder, "default.pa");
  fs.writeFileSync(
    config,
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n` +
      "load-module module-null-sink sink_name=speakers channels=2 sink_properties=device.description=Speakers\n" +
      "set-default-sink speakers\n",
  );
  const access = path.join(folder, "access.json");
  const env = { ...process.env };
  Object.assign(env, {
    HOME: folder,
    XDG_DATA_HOME: path.join(folder, "data"),
    XDG_CACHE_HOME: path.join(folder, "cache"),
    XDG_RUNTIME_DIR: runtime,
    PULSE_RUNTIME_PATH: runtime,
    PULSE_SERVER: `unix:${socket}`,
    PULSE_COOKIE: path.join(folder, "cookie"),
    ORVANE_STUDIO_ADAPTER_FILE: access,
  });
  delete env.XDG_MUSIC_DIR;
  const pulse = spawn(
    "pulseaudio",
    ["-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes", "-F", config],
    { env, stdio: "ignore" },
  );
  let studio;
  let browser;
  try {
    await waitFor("the sound server", () => accepts(socket));
    studio = spawn(studioPath, ["--page", testPage], { env, stdio: ["ignore", "inherit", "inherit"] });
    const { url } = await waitFor("the access file", () => {
      try {
        return JSON.parse(fs.readFileSync(access, "utf8"));
      } catch {
        return null;
      }
    });
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox"] });
    const page = await (await browser.newContext()).newPage();
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById("status").textContent === "Connected.");
    const info = await page.evaluate(() => window.orvane.invoke("app_info"));
    check("audio runs on the null sink", info.audioError === null && info.device !== "", JSON.stringify(info));

    const result = await page.evaluate(async () => {
      const invoke = window.orvane.invoke;
      const dir = await invoke("create_project", { template: "timbre", name: "Browser", vendor: "Me" });
      const opened = await invoke("open_project", { dir });
      const gui = await invoke("gui_load", { dir, json: opened.json });
      const frame = await invoke("gui_frame", { w: 450, h: 260, force: true });
      const before = await invoke("get_params", { ids: ["drive"] });
      const mouse = (kind, y) => invoke("gui_mouse", { kind, x: 150, y, mods: 0, clicks: 1, delta: 0 });
      await mouse(0, 260);
      await mouse(1, 200);
      await mouse(2, 200);
      const after = await invoke("get_params", { ids: ["drive"] });
      const png = await invoke("project_thumbnail", { dir, width: 560 });
      const bitmap = await createImageBitmap(new Blob([png], { type: "image/png" }));
      return {
        dir,
        openedError: opened.error,
        guiError: gui.error,
        guiSize: gui.size,
        frameIsBytes: frame instanceof Uint8Array && frame.buffer instanceof ArrayBuffer,
        frameLength: frame.byteLength,
        before: before.drive,
        after: after.drive,
        pngWidth: bitmap.width,
        pngHeight: bitmap.height,
      };
    });
    check("the project opens in the engine", result.openedError === null, JSON.stringify(result));
    check("its GUI loads", result.guiError === null && result.guiSize[0] === 900, JSON.stringify(result));
    check("a frame arrives as bytes", result.frameIsBytes, JSON.stringify(result));
    check("of w x h x 4", result.frameLength === 450 * 260 * 4, String(result.frameLength));
    check("the drag moved drive", result.after > result.before, `${result.before} -> ${result.after}`);
    check("the thumbnail decodes 560 wide", result.pngWidth === 560 && result.pngHeight === 324, `${result.pngWidth} x ${result.pngHeight}`);
  } finally {
    if (browser) await browser.close();
    await stop(studio);
    await stop(pulse);
    fs.rmSync(folder, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
