// Signed out in chromium, against the fake online service: the sign-in
// screen and its scene (also with reduced motion), the settings sheet with
// three PulseAudio null sinks, the sign-in itself, then the update card with
// an announced version and the about box. One studio for the whole program.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/account.test.mjs
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  commandCaller,
  launchBrowser,
  recordCommands,
  startSoundServer,
  startStudio,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");
const shot = (name) =>
  process.env.ORVANE_SCREENSHOTS ? path.join(process.env.ORVANE_SCREENSHOTS, name) : undefined;

let browser;
let sound;
let studio;
let page;
let commands;
let links;
let tools;

/** The arguments of every `name` command the page sent. */
const sent = (name) => commands.filter((c) => c.command === name).map((c) => c.args);
const railItems = () => page.$$eval(".rail-item", (items) => items.map((i) => i.textContent));

/**
 * A fresh minisign public-key file, as base64, for the studio's update check
 * (the build's own key is empty, and the studio then checks nothing). The
 * fake's packages carry no valid signature, so an install fails.
 */
function updateKey() {
  const { publicKey } = crypto.generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const line = Buffer.concat([Buffer.from("Ed"), crypto.randomBytes(8), raw]).toString("base64");
  const file = `untrusted comment: minisign public key of the page tests\n${line}\n`;
  return Buffer.from(file).toString("base64");
}

before(async () => {
  // A stand-in for the desktop's opener, so that links and folders are noted, not opened.
  tools = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-opener-"));
  links = path.join(tools, "opened.txt");
  fs.writeFileSync(path.join(tools, "xdg-open"), `#!/bin/sh\necho "$1" >> '${links}'\n`, {
    mode: 0o755,
  });
  sound = await startSoundServer({ sinks: ["speakers", "studio", "spare"] });
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, {
      soundServer: sound.server,
      updateKey: updateKey(),
      env: { PATH: `${tools}:${process.env.PATH}` },
    }),
  ]);
  page = await browser.context.newPage();
  commands = recordCommands(page);
  // The page's clock runs as the real one until a test moves it on.
  await page.clock.install();
  // Something in the caches for "Clear" to remove.
  const thumbs = path.join(studio.home, ".cache", "Orvane", "Thumbnails");
  fs.mkdirSync(thumbs, { recursive: true });
  fs.writeFileSync(path.join(thumbs, "old.png"), Buffer.alloc(150_000, 1));
  await page.goto(studio.url);
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  await sound?.stop();
  if (tools) fs.rmSync(tools, { recursive: true, force: true });
});

describe("signed out", () => {
  it("shows the sign-in screen with its chain around the panel", async () => {
    await page.waitForSelector(".gate-panel h1");
    assert.equal(await page.textContent(".gate-panel h1"), "Sign in to Orvane Studio");
    assert.equal(await page.locator(".gate-block").count(), 6);
    assert.equal(await page.locator(".gate-cable").count(), 6);
    assert.equal(await page.locator(".gate-dot").count(), 10);
    await page.waitForTimeout(2000);
    await page.screenshot({ path: shot("signin.png") });
  });

  it("shows the knob's end position and runs no dots with reduced motion", async () => {
    const still = await browser.context.newPage();
    try {
      await still.emulateMedia({ reducedMotion: "reduce" });
      await still.goto(studio.url);
      await still.waitForSelector(".gate-block");
      const state = await still.evaluate(() => ({
        cap: getComputedStyle(document.querySelector(".gate-knob-cap")).transform,
        arc: getComputedStyle(document.querySelector(".gate-knob-value")).strokeDashoffset,
        dots: document.querySelectorAll(".gate-dot, animateMotion").length,
        running: document.getAnimations().map((a) => a.animationName ?? String(a)),
      }));
      assert.deepEqual(state, { cap: "none", arc: "0px", dots: 0, running: [] });
    } finally {
      await still.close();
    }
  });

  it("pauses the scene while the window has no focus", async () => {
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    const paused = await page.evaluate(() => ({
      scene: document.querySelector(".gate-scene").className,
      svg: document.querySelector(".gate-cables").animationsPaused(),
      running: document.getAnimations().filter((a) => a.playState === "running").length,
    }));
    assert.deepEqual(paused, { scene: "gate-scene paused", svg: true, running: 0 });
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    assert.equal(
      await page.evaluate(() => document.querySelector(".gate-cables").animationsPaused()),
      false,
    );
  });
});

describe("the settings sheet", () => {
  it("opens from the menu's event and from the cog, without Account while signed out", async () => {
    studio.signal("SIGUSR1");
    await page.waitForSelector(".sheet .rail-item");
    assert.deepEqual(await railItems(), ["General", "Audio", "Files"]);
    // The scene under the sheet rests.
    assert.equal(await page.getAttribute(".gate-scene", "class"), "gate-scene paused");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".sheet", { state: "detached" });
    await page.click(".sign-in .settings-button");
    await page.waitForSelector(".sheet .rail-item.on");
    assert.equal(await page.textContent(".rail-item.on"), "General");
  });

  it("lists the null sinks and switches to the second", async () => {
    await page.waitForFunction(() => document.querySelectorAll(".dev").length === 4);
    const devices = await page.$$eval(".dev", (items) => items.map((i) => i.textContent));
    assert.equal(devices.length, 4, devices.join(", "));
    assert.match(devices[0], /^System default \(/);
    commands.length = 0;
    await page.click(`.dev >> nth=2`);
    await page.waitForFunction(() => !document.querySelector(".dev[disabled]"));
    const chosen = devices[2];
    assert.deepEqual(sent("set_audio_device"), [{ name: chosen }]);
    assert.equal(await page.textContent(".dev.on"), chosen);
    assert.equal(await page.evaluate(() => localStorage.getItem("orvane.audioDevice")), chosen);
  });

  it("keeps the old choice when the chosen sink was unplugged", async () => {
    const before = await page.textContent(".dev.on");
    const spare = await page.textContent(".dev >> nth=3");
    sound.removeSink("spare");
    await page.click(".dev >> nth=3");
    await page.waitForSelector(".sg-error");
    const error = await page.textContent(".sg-error");
    assert.ok(error.startsWith("Could not switch the output: "), error);
    assert.ok(error.length > "Could not switch the output: ".length, error);
    assert.equal(await page.textContent(".dev.on"), before);
    assert.notEqual(before, spare);
    assert.equal(await page.evaluate(() => localStorage.getItem("orvane.audioDevice")), before);
    await page.screenshot({ path: shot("settings-audio.png") });
  });

  it("clears the caches and shows the size asked for afterwards", async () => {
    const label = page.locator(".sr-label", { hasText: "Downloaded fonts" });
    await waitFor("the cache size", async () => !(await label.textContent()).endsWith("…"));
    assert.equal(await label.textContent(), "Downloaded fonts and plugin pictures: 150 kB");
    commands.length = 0;
    await page.click("text=Clear");
    await waitFor("the new size", async () => sent("cache_size").length === 1);
    const order = commands.map((c) => c.command);
    assert.ok(order.indexOf("clear_cache") < order.indexOf("cache_size"), order.join(" "));
    await page.waitForSelector("text=Downloaded fonts and plugin pictures: 0 kB");
    assert.equal(fs.existsSync(path.join(studio.home, ".cache", "Orvane", "Thumbnails")), false);
  });

  it("draws the page in German with the sheet open, and tells the menu", async () => {
    commands.length = 0;
    await page.selectOption(".sheet select", "de");
    await page.waitForSelector(".rail-item.on >> text=Allgemein");
    assert.deepEqual(await railItems(), ["Allgemein", "Audio", "Dateien"]);
    assert.equal(await page.textContent(".gate-panel h1"), "Bei Orvane Studio anmelden");
    assert.deepEqual(sent("set_language"), [{ lang: "de" }]);
    await page.screenshot({ path: shot("settings-de.png") });
    await page.selectOption(".sheet select", "auto");
    await page.waitForSelector(".rail-item.on >> text=General");
    await page.click(".sheet-close");
    await page.waitForSelector(".sheet", { state: "detached" });
  });
});

describe("signing in", () => {
  it("checks the trimmed address and opens the terms through open_link", async () => {
    commands.length = 0;
    await page.fill("#signin-email", "  ada@example.com  ");
    await page.press("#signin-email", "Enter");
    await page.waitForSelector("text=Create your Orvane account with ada@example.com.");
    assert.deepEqual(sent("account_check"), [{ email: "ada@example.com" }]);
    await page.click(".signin-flow >> text=Terms of Use");
    await page.click(".signin-flow >> text=Privacy Policy");
    assert.equal(await page.isChecked(".signin-flow .fmt input >> nth=0"), false);
    await waitFor(
      "the opener",
      () => fs.existsSync(links) && fs.readFileSync(links, "utf8").split("\n").length > 2,
    );
    assert.deepEqual(sent("open_link"), [
      { url: "https://orvane.audio/terms" },
      { url: "https://orvane.audio/privacy" },
    ]);
    // Each address is opened once; the two openers run side by side and may finish in either order.
    assert.deepEqual(fs.readFileSync(links, "utf8").trim().split("\n").sort(), [
      "https://orvane.audio/privacy",
      "https://orvane.audio/terms",
    ]);
  });

  it("sends the code with the sign-up data", async () => {
    await page.fill("#signin-name", "Ada Audio");
    await page.check(".signin-flow .fmt input >> nth=0");
    await page.click("text=Send code");
    await page.waitForSelector("#signin-code");
    assert.deepEqual(sent("account_start"), [
      {
        email: "ada@example.com",
        lang: "en",
        signup: { name: "Ada Audio", terms: "1", newsletter: false },
      },
    ]);
    assert.equal(
      await page.textContent(".signin-flow .set-row.end button >> nth=1"),
      "Send again (30)",
    );
  });

  it("keeps the code step with its sentence when sending again is refused", async () => {
    await studio.service.script("POST", "/v1/auth/start", [
      { status: 429, body: JSON.stringify({ error: "slow_down" }) },
    ]);
    for (let i = 0; i < 30; i += 1) {
      await page.clock.runFor(1000);
      await page.waitForTimeout(5);
    }
    await page.click("text=Send again");
    await page.waitForSelector(".signin-flow .hint.error");
    assert.equal(
      await page.textContent(".signin-flow .hint.error"),
      "Too many codes asked for. Wait a few minutes and try again.",
    );
    assert.equal(await page.locator("#signin-code").count(), 1);
    await page.screenshot({ path: shot("signin-code.png") });
  });

  it("signs in with the code and shows the library", async () => {
    await page.fill("#signin-code", "123456");
    await page.click(".signin-flow button[type=submit]");
    await page.waitForSelector(".library");
    assert.deepEqual(sent("account_verify"), [{ email: "ada@example.com", code: "123456" }]);
    assert.equal(await page.locator(".sign-in").count(), 0);
  });
});

describe("updates and the about box", () => {
  it("announces 1.0.2 about 4 s after the page starts", async () => {
    const body = JSON.stringify({
      version: "1.0.2",
      notes: "Faster",
      url: `${studio.service.base}/download/studio-1.0.2.zip`,
      signature: "not a signature",
    });
    await fetch(`${studio.service.base}/_fake/script`, {
      method: "POST",
      body: JSON.stringify({ method: "GET", path: "/update", default: { status: 200, body } }),
    });
    await studio.service.script("GET", "/download/studio-1.0.2.zip", [
      { status: 200, body: "z".repeat(400_000) },
    ]);
    const call = commandCaller(page);
    await call("create_project", { template: "blank", name: "Pending", vendor: "" });
    const started = Date.now();
    await page.reload();
    await page.waitForSelector(".library");
    await page.waitForSelector(".update-card", { timeout: 15000 });
    const waited = Date.now() - started;
    assert.ok(waited > 3500 && waited < 8000, `${waited} ms`);
    assert.equal(await page.textContent(".update-title"), "Orvane Studio 1.0.2 is ready");
  });

  it("writes a pending edit before update_install goes out", async () => {
    await page.click("text=Pending");
    await page.waitForSelector(".title-input");
    const dir = (await commandCaller(page)("list_projects", {}))[0].dir;
    let fileAtInstall = null;
    await page.route("**/ipc/update_install", async (route) => {
      fileAtInstall = JSON.parse(fs.readFileSync(path.join(dir, "project.json"), "utf8"));
      await route.continue();
    });
    // The page's clock stands still: the edit's save, due 250 ms after it, stays pending.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 500);
    commands.length = 0;
    await page.fill(".title-input", "Saved First");
    await page.waitForTimeout(400);
    assert.deepEqual(
      commands.filter((c) => /_project$/.test(c.command)),
      [],
      "nothing is written before the update starts",
    );
    await page.click("text=Update and restart");
    await page.waitForSelector(".update-line.failed", { timeout: 15000 });
    await page.clock.resume();
    const order = commands
      .map((c) => c.command)
      .filter((c) => /_project$|^update_install$/.test(c));
    assert.equal(order.at(-1), "update_install", order.join(" "));
    assert.equal(fileAtInstall?.product?.name, "Saved First");
    assert.match(await page.textContent(".update-line"), /could not be installed/);
    assert.equal(await page.locator(".update-card >> text=Open orvane.audio").count(), 1);
    await page.screenshot({ path: shot("update-failed.png") });
  });

  it("opens the about box from the menu's event", async () => {
    studio.signal("SIGUSR2");
    await page.waitForSelector(".about .pill");
    await page.waitForFunction(() =>
      /Version \d/.test(document.querySelector(".about .pill").textContent),
    );
    await page.waitForTimeout(1500);
    await page.screenshot({ path: shot("about.png") });
    await page.keyboard.press("Escape");
    await page.waitForSelector(".about", { state: "detached" });
  });
});
