// The browser tests' fixture: the studio built with the loopback adapter
// (orvane-studio-ipc) in a fresh HOME and XDG folders with no sound server,
// beside a fake online service of its own (ORVANE_API, ORVANE_UPDATE_URL) and
// inside the test keyring wrapper (a private session bus and keyring), and
// Debian's chromium driven through playwright-core. One browser serves a
// whole test program; each studio and service is stopped by its process id.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

export const CHROMIUM = "/usr/bin/chromium";

// The fake service beside orvane-studio-ipc in the build, and the keyring
// wrapper in the sources; ORVANE_FAKE_SERVICE and ORVANE_KEYRING_WRAPPER name others.
const fakeServicePath = (studioPath) =>
  process.env.ORVANE_FAKE_SERVICE ??
  path.join(path.dirname(studioPath), "..", "fake_service", "orvane-fake-service");
const keyringWrapper =
  process.env.ORVANE_KEYRING_WRAPPER ??
  path.join(import.meta.dirname, "..", "..", "src", "account", "with_test_keyring.sh");

const shellQuoted = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

export async function waitFor(what, probe, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** The project file in a project folder, parsed. */
export const readProject = (dir) =>
  JSON.parse(fs.readFileSync(path.join(dir, "project.json"), "utf8"));

/** Waits until the project file the studio wrote in `dir` passes the check, and answers it. */
export const projectWritten = (dir, check, ms = 5000) =>
  waitFor(
    `the project file in ${dir}`,
    () => {
      try {
        const project = readProject(dir);
        return check(project) ? project : null;
      } catch {
        return null;
      }
    },
    ms,
  );

/** Launches the one chromium of a test program, with a fresh profile. */
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-chromium-"));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1360, height: 860 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    context: browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Resolves with whether a Unix socket accepts a connection. */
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

/**
 * Starts a PulseAudio server of its own with null sinks (by default one,
 * "speakers"), the first being the default output; `server` is the value for
 * PULSE_SERVER and `removeSink` unplugs one. Stopped by its process id.
 */
export async function startSoundServer({ sinks = ["speakers"] } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-pulse-"));
  const runtime = path.join(folder, "runtime");
  fs.mkdirSync(runtime, { mode: 0o700 });
  const socket = path.join(runtime, "native");
  const config = path.join(folder, "default.pa");
  fs.writeFileSync(
    config,
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n` +
      sinks
        .map(
          (name) =>
            `load-module module-null-sink sink_name=${name} channels=2 ` +
            `sink_properties=device.description=${name[0].toUpperCase()}${name.slice(1)}\n`,
        )
        .join("") +
      `set-default-sink ${sinks[0]}\n`,
  );
  const env = {
    ...process.env,
    HOME: folder,
    PULSE_RUNTIME_PATH: runtime,
    XDG_RUNTIME_DIR: runtime,
  };
  const args = ["-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit"];
  args.push("--use-pid-file=no", "--disable-shm=yes", "-F", config);
  const child = spawn("pulseaudio", args, { env, stdio: "ignore" });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  await waitFor("the sound server", () => accepts(socket));
  const pactl = (...words) =>
    execFileSync("pactl", ["--server", `unix:${socket}`, ...words], { encoding: "utf8" });
  return {
    server: `unix:${socket}`,
    /** Unloads the null sink named `name`, as if its device were unplugged. */
    removeSink(name) {
      const line = pactl("list", "short", "modules")
        .split("\n")
        .find((l) => l.includes("module-null-sink") && l.includes(`sink_name=${name} `));
      if (!line) throw new Error(`no sink ${name}`);
      pactl("unload-module", line.split("\t")[0]);
    },
    async stop() {
      if (child.exitCode === null) process.kill(child.pid, "SIGTERM");
      await exited;
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

/**
 * Starts orvane-fake-service; `base` is its URL ("http://127.0.0.1:<port>"),
 * which it prints as its first line. Stopped by its process id.
 */
export async function startFakeService(servicePath) {
  const child = spawn(servicePath, [], { stdio: ["ignore", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  let out = "";
  const port = await new Promise((resolve, reject) => {
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const line = out.split("\n");
      if (line.length > 1) resolve(Number(line[0]));
    });
    child.on("exit", () => reject(new Error(`the fake service ended: ${out}`)));
  });
  return {
    base: `http://127.0.0.1:${port}`,
    /** Scripts the replies to `method` `path`: {status, body, ...} each. */
    async script(method, pathName, replies) {
      const answer = await fetch(`http://127.0.0.1:${port}/_fake/script`, {
        method: "POST",
        body: JSON.stringify({ method, path: pathName, replies }),
      });
      if (!answer.ok) throw new Error(`scripting the fake service: ${answer.status}`);
    },
    /** What the service received. */
    log: async () => (await fetch(`http://127.0.0.1:${port}/_fake/log`)).json(),
    async stop() {
      if (child.exitCode === null) process.kill(child.pid, "SIGTERM");
      await exited;
    },
  };
}

/**
 * Starts orvane-studio-ipc in a fresh HOME, with its own fake service and
 * inside the keyring wrapper. `signedIn`: an e-mail address, and
 * account_status answers as signed in with it. `soundServer`: the
 * PULSE_SERVER to play into (none by default); `updateKey`: the update key
 * (base64 of a minisign public-key file) in place of the build's; `env`: more
 * variables.
 */
export async function startStudio(
  studioPath,
  { signedIn = null, page = null, soundServer = null, updateKey = null, env: extra = {} } = {},
) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-e2e-"));
  const access = path.join(home, "access.json");
  const studioPid = path.join(home, "studio.pid");
  const service = await startFakeService(fakeServicePath(studioPath));
  const env = { ...process.env };
  for (const key of Object.keys(env)) if (key.startsWith("XDG_")) delete env[key];
  const own = {
    HOME: home,
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_STATE_HOME: path.join(home, ".local/state"),
    PULSE_SERVER: soundServer ?? `unix:${path.join(home, "no-sound-server")}`,
    ORVANE_STUDIO_ADAPTER_FILE: access,
    ORVANE_API: service.base,
    ORVANE_UPDATE_URL: `${service.base}/update`,
    ...extra,
  };
  Object.assign(env, own);
  const args = [];
  if (page) args.push("--page", page);
  if (updateKey) args.push("--update-key", updateKey);
  if (signedIn) {
    args.push(
      "--account-status",
      JSON.stringify({ signedIn: true, email: signedIn, offline: false, packsError: null }),
    );
  }
  // The wrapper points HOME and the XDG folders into its own keyring's
  // folder: the studio takes the fresh ones back, and notes its process id.
  const launcher = path.join(home, "studio.sh");
  fs.writeFileSync(
    launcher,
    "#!/bin/sh\n" +
      `echo $$ > ${shellQuoted(studioPid)}\n` +
      Object.entries(own)
        .map(([key, value]) => `export ${key}=${shellQuoted(value)}\n`)
        .join("") +
      `exec ${[studioPath, ...args].map(shellQuoted).join(" ")}\n`,
    { mode: 0o700 },
  );
  const child = spawn(keyringWrapper, [launcher], { env, stdio: ["ignore", "inherit", "pipe"] });
  let errors = "";
  child.stderr.on("data", (chunk) => {
    errors += chunk;
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const { url, port } = await waitFor("the studio's access file", () => {
    if (child.exitCode !== null) throw new Error(`the studio ended: ${errors}`);
    try {
      return JSON.parse(fs.readFileSync(access, "utf8"));
    } catch {
      return null;
    }
  });
  const pid = Number(fs.readFileSync(studioPid, "utf8"));
  return {
    url,
    port,
    base: `http://127.0.0.1:${port}`,
    home,
    pid,
    service,
    errors: () => errors,
    /** Reads a file under the studio's HOME. */
    read: (relative) => fs.readFileSync(path.join(home, relative), "utf8"),
    signal: (name) => process.kill(pid, name),
    async stop() {
      // The wrapper ends, and stops its keyring, once the studio has.
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // already gone
      }
      await exited;
      await service.stop();
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Records the commands a page sends: {command, args} for each /ipc request. */
export function recordCommands(page) {
  const commands = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (request.method() !== "POST" || !url.pathname.startsWith("/ipc/")) return;
    let args = null;
    try {
      args = JSON.parse(request.postData() ?? "{}");
    } catch {
      args = request.postData();
    }
    commands.push({ command: decodeURIComponent(url.pathname.slice(5)), args });
  });
  return commands;
}

/**
 * Calls a studio command from the page, as the page's own script would, and
 * answers its JSON: `const call = commandCaller(page); await call("app_info", {})`.
 */
export function commandCaller(page) {
  return (name, args) =>
    page.evaluate(
      async ([n, a]) =>
        (await fetch(`/ipc/${n}`, { method: "POST", body: JSON.stringify(a) })).json(),
      [name, args],
    );
}

/** Opens the studio's page with its access token; the adapter keeps the token in a cookie. */
export async function openPage(context, studio) {
  const page = await context.newPage();
  const commands = recordCommands(page);
  const violations = [];
  page.on("console", (message) => {
    if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
  });
  await page.goto(studio.url);
  return { page, commands, violations };
}

/** The distinct colours of a PNG picture, counted by chromium itself. */
export async function distinctColours(context, png) {
  const page = await context.newPage();
  try {
    return await page.evaluate(async (data) => {
      const img = new Image();
      img.src = `data:image/png;base64,${data}`;
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.width;
      canvas.height = img.height;
      const g = canvas.getContext("2d");
      g.drawImage(img, 0, 0);
      const pixels = g.getImageData(0, 0, img.width, img.height).data;
      const seen = new Set();
      for (let i = 0; i < pixels.length; i += 4) {
        seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
        if (seen.size > 64) break;
      }
      return seen.size;
    }, png.toString("base64"));
  } finally {
    await page.close();
  }
}

/** A 16-bit stereo WAV of a 440 Hz tone. */
export function toneWav(seconds = 2, rate = 48000) {
  const frames = seconds * rate;
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; i += 1) {
    const v = Math.round(Math.sin((2 * Math.PI * 440 * i) / rate) * 0.5 * 32767);
    data.writeInt16LE(v, i * 4);
    data.writeInt16LE(v, i * 4 + 2);
  }
  const head = Buffer.alloc(44);
  head.write("RIFF", 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write("WAVEfmt ", 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(2, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 4, 28);
  head.writeUInt16LE(4, 32);
  head.writeUInt16LE(16, 34);
  head.write("data", 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

/** Drops files on the studio's window, as the window's drop event does. */
export async function dropFiles(context, studio, paths) {
  const answer = await context.request.post(`${studio.base}/test/drop`, { data: { paths } });
  if (answer.status() !== 200) throw new Error(`test/drop answered ${answer.status()}`);
}

/** Queues the answers of the studio's next dialogs (paths for an open dialog). */
export async function queueDialogAnswers(context, studio, answers) {
  const answer = await context.request.post(`${studio.base}/test/dialog_answers`, {
    data: answers,
  });
  if (answer.status() !== 200) throw new Error(`test/dialog_answers answered ${answer.status()}`);
}

/** The transport bar's OUT meters' filled widths in percent. */
export const outLevels = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".levels .meter > span")]
      .slice(2)
      // The lit share of a bar in percent: what its cover leaves uncovered.
      .map((cover) => {
        const scale = /scaleX\(([-\d.]+)\)/.exec(cover.style.transform)?.[1];
        return scale === undefined ? 0 : Math.round((1 - parseFloat(scale)) * 1000) / 10;
      }),
  );

/** Intervals of the frames that followed input, recorded while `act` runs. */
export async function framesDuring(page, act) {
  await page.evaluate(() => {
    const state = { times: [], dirty: false, last: performance.now(), on: true };
    window.__frames = state;
    const mark = () => (state.dirty = true);
    for (const type of ["pointermove", "wheel"]) window.addEventListener(type, mark, true);
    const tick = (now) => {
      if (state.dirty) state.times.push(now - state.last);
      state.dirty = false;
      state.last = now;
      if (state.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await act();
  return page.evaluate(() => {
    window.__frames.on = false;
    return window.__frames.times;
  });
}

/**
 * The browser's own counters of a page (CPU and task times in seconds, counts):
 * `const metrics = await pageMetrics(context, page); (await metrics()).TaskDuration`.
 */
export async function pageMetrics(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  return async () =>
    Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]),
    );
}

/** `count` named rectangles of 40 x 30 spread over a 1200 x 800 window, the last one on top. */
export const spreadRects = (count) =>
  Array.from({ length: count }, (_, i) => ({
    type: "rect",
    name: `Layer ${i}`,
    x: (i * 37) % 1100,
    y: (i * 53) % 740,
    w: 40,
    h: 30,
    fill: "#2a2a32",
  }));

/**
 * For the benches: a sound server, a browser and a studio signed in as Ada
 * playing into it, started side by side; `options` go to startStudio.
 * `stop()` ends all three.
 */
export async function startBenchStudio(studioPath, options = {}) {
  const sound = await startSoundServer();
  const [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com", soundServer: sound.server, ...options }),
  ]);
  const stop = async () => {
    await browser.close();
    await studio.stop();
    await sound.stop();
  };
  return { sound, browser, studio, stop };
}

/** The median of a list of numbers. */
export const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};
