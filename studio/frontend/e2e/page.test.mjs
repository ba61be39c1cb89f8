// The page in chromium through the loopback adapter: served from the table
// with its fonts and policy, the command bridge both ways, the shell's
// facilities, and the adapter's access rules.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/page.test.mjs
// ORVANE_SCREENSHOTS names a folder for the page's picture.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { request as playwrightRequest } from "playwright-core";
import { distinctColours, launchBrowser, openPage, startStudio, waitFor } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

let browser;
let studio;
let page;
let commands;
let violations;

const text = (id) => page.textContent(`[data-testid="${id}"]`);

before(async () => {
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com" }),
  ]);
  ({ page, commands, violations } = await openPage(browser.context, studio));
});

after(async () => {
  await browser?.close();
  await studio?.stop();
});

describe("the page from the table", () => {
  it("loads through the token's redirect, with its cookie kept from the script", async () => {
    assert.equal(page.url(), `${studio.base}/`);
    const cookies = await browser.context.cookies(studio.base);
    const session = cookies.find((c) => c.name === "orvane_session");
    assert.ok(session, "the session cookie is set");
    assert.equal(session.httpOnly, true);
    assert.equal(session.sameSite, "Strict");
    assert.equal(await page.evaluate(() => document.cookie), "", "the script cannot read it");
    // The shell's check view; the studio's own screens start at "/", and
    // their own calls are done once the library shows.
    await page.waitForSelector(".library");
    commands.length = 0;
    await page.goto(`${studio.base}/?check`);
    await page.waitForSelector('[data-testid="app-info"]');
  });

  it("has its font, its colours and a picture that is not one colour", async () => {
    await page.evaluate(() => document.fonts.ready);
    assert.equal(
      await page.evaluate(() => document.fonts.check('13.5px "Schibsted Grotesk"')),
      true,
    );
    const colours = await page.evaluate(() => ({
      body: getComputedStyle(document.body).backgroundColor,
      base: getComputedStyle(document.documentElement).getPropertyValue("--base").trim(),
      font: getComputedStyle(document.body).fontFamily,
    }));
    assert.equal(colours.base, "#1c1e22");
    assert.equal(colours.body, "rgb(28, 30, 34)");
    assert.match(colours.font, /^"Schibsted Grotesk"/);
    const logo = await page.evaluate(() => {
      const img = document.querySelector("img.logo");
      return img.complete && img.naturalWidth > 0;
    });
    assert.equal(logo, true, "the logo loads");
    const picture = await page.screenshot({
      path: process.env.ORVANE_SCREENSHOTS
        ? path.join(process.env.ORVANE_SCREENSHOTS, "page.png")
        : undefined,
    });
    assert.ok((await distinctColours(browser.context, picture)) > 8);
  });

  it("answers a path outside the table with 404", async () => {
    const statuses = await page.evaluate(async () => {
      const out = [];
      for (const p of ["/missing.js", "/assets/", "/fonts/Other.woff2", "/index.htm"]) {
        out.push((await fetch(p)).status);
      }
      return out;
    });
    assert.deepEqual(statuses, [404, 404, 404, 404]);
  });
});

describe("the command bridge", () => {
  it("round-trips appInfo, recorded as the page sent it", async () => {
    assert.equal(await text("rate"), "0");
    assert.ok((await text("projects")).startsWith(studio.home), await text("projects"));
    const sent = commands.filter((c) => c.command === "app_info");
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0].args, {});
    assert.equal(await text("version"), "1.0.1", "the shell's version facility");
  });

  it("hands an event from the back end to its subscriber", async () => {
    studio.signal("SIGUSR1");
    await page.waitForFunction(
      () => document.querySelector('[data-testid="events"]').textContent === "open-settings",
    );
    studio.signal("SIGUSR2");
    await page.waitForFunction(
      () =>
        document.querySelector('[data-testid="events"]').textContent === "open-settings open-about",
    );
  });

  it("answers a refused call with the back end's text, and an unknown name with 404", async () => {
    const answers = await page.evaluate(async () => {
      const call = async (name, body) => {
        const r = await fetch(`/ipc/${name}`, { method: "POST", body });
        return [r.status, await r.text()];
      };
      return [await call("meters", "{}"), await call("App_Info", "{}")];
    });
    assert.deepEqual(answers, [
      [400, "invalid args `names` for command `meters`: command meters missing required key names"],
      [404, "Command App_Info not found"],
    ]);
  });

  it("answers account_status from the signed-in stand-in", async () => {
    const status = await page.evaluate(async () => {
      const r = await fetch("/ipc/account_status", { method: "POST", body: '{"refresh":false}' });
      return r.json();
    });
    assert.deepEqual(status, {
      signedIn: true,
      email: "ada@example.com",
      offline: false,
      packsError: null,
    });
  });
});

describe("the policy", () => {
  it("keeps an injected inline script from running and reports it", async () => {
    const outcome = await page.evaluate(async () => {
      const reported = new Promise((resolve) =>
        document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), {
          once: true,
        }),
      );
      const script = document.createElement("script");
      script.textContent = "window.__injected = true;";
      document.body.appendChild(script);
      const directive = await Promise.race([
        reported,
        new Promise((r) => setTimeout(() => r("none"), 2000)),
      ]);
      let evaluated = "ran";
      try {
        // eslint-disable-next-line no-new-func
        new Function("return 1")();
      } catch {
        evaluated = "refused";
      }
      return { ran: window.__injected === true, directive, evaluated };
    });
    assert.equal(outcome.ran, false);
    assert.match(outcome.directive, /^script-src/);
    assert.equal(outcome.evaluated, "refused");
    const policy = await page.evaluate(async () =>
      (await fetch("/")).headers.get("Content-Security-Policy"),
    );
    assert.match(policy, /object-src 'none'/);
    assert.match(policy, /base-uri 'none'/);
    assert.match(policy, /img-src 'self' blob: data:/);
  });
});

describe("the shell's facilities", () => {
  it("gives the page a queued dialog answer and records the request", async () => {
    const request = browser.context.request;
    const queued = await request.post(`${studio.base}/test/dialog_answers`, {
      data: ["/home/ada/Loops/take 1.wav"],
    });
    assert.equal(queued.status(), 200);
    await page.click('[data-testid="open"]');
    await page.waitForFunction(
      () => document.querySelector('[data-testid="chosen"]').textContent !== "",
    );
    assert.equal(await text("chosen"), "/home/ada/Loops/take 1.wav");
    const requests = await (await request.post(`${studio.base}/test/dialog_requests`)).json();
    assert.equal(requests.length, 1);
    assert.equal(requests[0].dialog, "open");
    assert.equal(requests[0].title, "Choose an audio file");
    assert.deepEqual(requests[0].filters, [
      { name: "Audio", extensions: ["wav", "aiff", "flac", "mp3"] },
    ]);
  });

  it("hands a file drop to the page with its paths", async () => {
    const dropped = await browser.context.request.post(`${studio.base}/test/drop`, {
      data: { paths: ["/home/ada/Samples/kick é.wav"] },
    });
    assert.equal(dropped.status(), 200);
    await waitFor("the drop", async () => (await text("dropped")) !== "");
    assert.equal(await text("dropped"), "/home/ada/Samples/kick é.wav");
  });
});

describe("access", () => {
  it("refuses calls without the cookie, from another origin or Host, and other shell routes", async () => {
    const request = browser.context.request;
    const withoutCookie = async (route) => {
      const bare = await playwrightRequest.newContext();
      const r = await bare.post(`${studio.base}${route}`, { data: {} });
      await bare.dispose();
      return r.status();
    };
    const statuses = {
      noCookie: await withoutCookie("/ipc/app_info"),
      noCookieFacility: await withoutCookie("/shell/app_version"),
      noCookieTestRoute: await withoutCookie("/test/drop"),
      foreignOrigin: (
        await request.post(`${studio.base}/ipc/app_info`, {
          data: {},
          headers: { Origin: "http://evil.test" },
        })
      ).status(),
      foreignHost: (
        await request.post(`${studio.base}/ipc/app_info`, {
          data: {},
          headers: { Host: `evil.test:${studio.port}` },
        })
      ).status(),
      resize: (
        await request.post(`${studio.base}/shell/set_size`, { data: { width: 10 } })
      ).status(),
      close: (await request.post(`${studio.base}/shell/close`, { data: {} })).status(),
    };
    assert.deepEqual(statuses, {
      noCookie: 403,
      noCookieFacility: 403,
      noCookieTestRoute: 403,
      foreignOrigin: 403,
      foreignHost: 403,
      resize: 404,
      close: 404,
    });

    // A page of another site gets nothing from the browser either.
    const other = await browser.context.newPage();
    await other.goto("data:text/html,<p>elsewhere</p>");
    const crossSite = await other.evaluate(
      (target) =>
        fetch(`${target}/ipc/app_info`, { method: "POST", body: "{}", credentials: "include" })
          .then((r) => r.status)
          .catch(() => "blocked"),
      studio.base,
    );
    await other.close();
    assert.ok(crossSite === 403 || crossSite === "blocked", String(crossSite));
  });
});

describe("the studio's surroundings", () => {
  it("runs beside its own fake service, inside a private keyring", async () => {
    const environ = Object.fromEntries(
      fs
        .readFileSync(`/proc/${studio.pid}/environ`, "utf8")
        .split("\0")
        .filter(Boolean)
        .map((entry) => [entry.slice(0, entry.indexOf("=")), entry.slice(entry.indexOf("=") + 1)]),
    );
    assert.equal(environ.ORVANE_API, studio.service.base);
    assert.equal(environ.ORVANE_UPDATE_URL, `${studio.service.base}/update`);
    assert.equal(environ.HOME, studio.home);
    assert.ok(environ.DBUS_SESSION_BUS_ADDRESS, "a session bus of its own");
    assert.notEqual(environ.DBUS_SESSION_BUS_ADDRESS, process.env.DBUS_SESSION_BUS_ADDRESS);
    await studio.service.script("GET", "/v1/ping", [{ status: 200, body: "pong" }]);
    assert.equal(await (await fetch(`${environ.ORVANE_API}/v1/ping`)).text(), "pong");
  });
});
