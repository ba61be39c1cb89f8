// The placeholder page in Debian's chromium (headless), on orvane-studio-ipc:
// the page reaches the studio through the token's cookie, round-trips
// app_info, sees an emitted event; requests without the cookie, with a
// foreign Host or with a foreign Origin get 403.
//
//   node browser_test.cjs ORVANE_STUDIO_IPC [SCREENSHOT.png]
"use strict";
const { chromium } = require("playwright-core");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const studioPath = process.argv[2];
const screenshot = process.argv[3];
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

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-browser-"));
  const access = path.join(folder, "access.json");
  const env = { ...process.env };
  Object.assign(env, {
    HOME: folder,
    XDG_DATA_HOME: path.join(folder, "data"),
    XDG_CACHE_HOME: path.join(folder, "cache"),
    PULSE_SERVER: `unix:${path.join(folder, "no-sound-server")}`,
    ORVANE_STUDIO_ADAPTER_FILE: access,
  });
  delete env.XDG_MUSIC_DIR;
  const studio = spawn(studioPath, [], { env, stdio: ["ignore", "inherit", "inherit"] });
  let browser;
  try {
    const { url, port } = await waitFor("the access file", () => {
      try {
        return JSON.parse(fs.readFileSync(access, "utf8"));
      } catch {
        return null;
      }
    });
    const base = `http://127.0.0.1:${port}`;
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: ["--no-sandbox"],
    });
    const context = await browser.newContext();
    const page = await context.newPage();

    await page.goto(url);
    check("the token redirects to the page", page.url() === `${base}/`, page.url());
    const cookies = await context.cookies();
    const session = cookies.find((c) => c.name === "orvane_session");
    check("the cookie is HttpOnly and strict", session && session.httpOnly && session.sameSite === "Strict");

    await page.waitForFunction(() => document.getElementById("status").textContent === "Connected.");
    const info = JSON.parse(await page.textContent("#info"));
    check("app_info round-trips", JSON.stringify(info.phrases) === '["chords","bass","arp","melody"]');
    const rejected = await page.evaluate(() => window.orvane.invoke("meters", {}).catch((e) => e));
    check(
      "a rejection reaches the page as its text",
      rejected === "invalid args `names` for command `meters`: command meters missing required key names",
      String(rejected),
    );
    const unknown = await page.evaluate(() => window.orvane.invoke("App_Info").catch((e) => e));
    check("an unknown name is not found", unknown === "Command App_Info not found", String(unknown));

    await page.evaluate(() => window.orvane.listening);
    studio.kill("SIGUSR2");
    const events = await waitFor("the event", () => page.evaluate(() => window.orvane.events.length > 0 && window.orvane.events));
    check("the page sees the emitted event", events[0].event === "open-about" && events[0].payload === null, JSON.stringify(events));
    if (screenshot) await page.screenshot({ path: screenshot });

    const request = context.request;
    const anonymous = await browser.newContext();
    const noCookie = await anonymous.request.post(`${base}/ipc/app_info`, { data: {} });
    check("no cookie gets 403", noCookie.status() === 403, String(noCookie.status()));
    const foreignHost = await request.post(`${base}/ipc/app_info`, {
      data: {},
      headers: { Host: `evil.test:${port}` },
    });
    check("a foreign Host gets 403", foreignHost.status() === 403, String(foreignHost.status()));
    const foreignOrigin = await request.post(`${base}/ipc/app_info`, {
      data: {},
      headers: { Origin: "http://evil.test" },
    });
    check("a foreign Origin gets 403", foreignOrigin.status() === 403, String(foreignOrigin.status()));
    const sameOrigin = await request.post(`${base}/ipc/app_info`, {
      data: {},
      headers: { Origin: base },
    });
    check("the page's own origin is served", sameOrigin.status() === 200, String(sameOrigin.status()));

    // A page of another site cannot use the studio from the browser.
    const other = await anonymous.newPage();
    await other.goto("data:text/html,<p>elsewhere</p>");
    const crossSite = await other.evaluate(
      (target) =>
        fetch(`${target}/ipc/app_info`, { method: "POST", body: "{}", credentials: "include" })
          .then((r) => r.status)
          .catch(() => "blocked"),
      base,
    );
    check("a foreign page is refused", crossSite === 403 || crossSite === "blocked", String(crossSite));
  } finally {
    if (browser) await browser.close();
    studio.kill("SIGTERM");
    await new Promise((r) => (studio.exitCode !== null ? r() : studio.on("exit", r)));
    fs.rmSync(folder, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
