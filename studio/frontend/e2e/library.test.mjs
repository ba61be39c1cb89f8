// The library, the news panel and the transport bar in chromium through the
// loopback adapter: a studio in a fresh HOME without sound, and one playing
// into a PulseAudio null sink. One browser serves both.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/library.test.mjs
// ORVANE_SCREENSHOTS names a folder for the screens' pictures.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  dropFiles,
  launchBrowser,
  openPage,
  outLevels,
  queueDialogAnswers,
  startSoundServer,
  startStudio,
  toneWav,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

let browser;
const started = [];

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  for (const stop of started.reverse()) await stop();
});

async function studioWith(options) {
  const studio = await startStudio(studioPath, { signedIn: "ada@example.com", ...options });
  started.push(() => studio.stop());
  return studio;
}

async function screenshot(page, name) {
  const folder = process.env.ORVANE_SCREENSHOTS;
  if (folder) await page.screenshot({ path: path.join(folder, `${name}.png`) });
}

const named = (commands, name) => commands.filter((c) => c.command === name);

/** Waits until the page has sent `name` `count` times in all. */
const sentTimes = (commands, name, count = 1) =>
  waitFor(`${count} × ${name}`, () => named(commands, name).length >= count);

const drop = (studio, paths) => dropFiles(browser.context, studio, paths);
const queueAnswers = (studio, answers) => queueDialogAnswers(browser.context, studio, answers);

/** Makes a project through the dialog: kind, template (or the first), name; ends in the editor. */
async function createThroughDialog(page, kind, { template = null, name = "" } = {}) {
  await page.click(".new-plugin-button");
  await page.click(`.kind:has-text("${kind}")`);
  if (template) await page.click(`.template:has-text("${template}")`);
  if (name) await page.fill(".plugin-name", name);
  await page.click("button.create");
  await page.waitForSelector(".editor");
}

const backToLibrary = async (page) => {
  await page.click(".editor .back");
  await page.waitForSelector(".library");
};

describe("the library in a fresh HOME", () => {
  let studio;
  let page;
  let commands;
  let projectsDir;

  before(async () => {
    studio = await studioWith({});
    ({ page, commands } = await openPage(browser.context, studio));
    await page.waitForSelector(".library .start-panel");
    projectsDir = await page.evaluate(
      async () =>
        (await (await fetch("/ipc/app_info", { method: "POST", body: "{}" })).json()).projectsDir,
    );
    assert.ok(projectsDir.startsWith(studio.home), projectsDir);
  });

  it("starts from an effect template and creates with the template's name and vendor Me", async () => {
    assert.equal(
      await page.textContent(".library-count"),
      "Create your own audio plugins and use them in any DAW.",
    );
    await screenshot(page, "library-empty");
    await page.click(".start-choice:has-text('An effect')");
    await page.waitForSelector(".template.chosen");
    assert.equal(await page.textContent(".new-plugin h2"), "New effect");
    const offered = await page.$$eval(".template strong", (all) => all.map((e) => e.textContent));
    assert.deepEqual(offered.slice(0, 2), ["Warm Drive", "Glue"]);
    assert.equal(await page.textContent(".template.chosen strong"), "Warm Drive");
    await screenshot(page, "new-plugin-dialog");
    await page.click("button.create");
    await page.waitForSelector(".editor");
    assert.deepEqual(named(commands, "create_project")[0].args, {
      template: "drive",
      name: "Warm Drive",
      vendor: "Me",
    });
    const folders = fs.readdirSync(projectsDir);
    assert.deepEqual(folders, ["Warm Drive"]);
    const made = JSON.parse(fs.readFileSync(path.join(projectsDir, folders[0], "project.json")));
    assert.equal(made.product.vendor, "Me");
    assert.equal(made.product.name, "Warm Drive");
  });

  it("shows the hero alone for one project, and two cards for two", async () => {
    await backToLibrary(page);
    await page.waitForSelector(".hero .has-img");
    assert.equal(await page.textContent(".hero h2"), "Warm Drive");
    assert.equal(await page.$(".cards"), null);
    assert.equal(await page.textContent(".library-count"), "One plugin, ready for any DAW.");

    await createThroughDialog(page, "Effect", { template: "Glue", name: "Second" });
    await backToLibrary(page);
    await page.waitForSelector(".cards .card:nth-child(2) .has-img");
    assert.equal(await page.textContent(".all-title"), "All plugins");
    assert.equal((await page.$$(".cards .card")).length, 2);
    assert.equal(await page.textContent(".hero h2"), "Second");
    await screenshot(page, "library-two");
  });

  it("asks no picture again when nothing changed", async () => {
    commands.length = 0;
    await page.click(".cards .card:has-text('Warm Drive')");
    await page.waitForSelector(".editor");
    await backToLibrary(page);
    await page.waitForSelector(".cards .card:nth-child(2) .has-img");
    await page.waitForSelector(".hero .has-img");
    assert.deepEqual(named(commands, "project_thumbnail"), []);
  });

  it("deletes only after a yes, into the Trash, and reloads the list", async () => {
    await queueAnswers(studio, [false]);
    commands.length = 0;
    await page.hover(".cards .card:has-text('Warm Drive')");
    await page.click(".cards .card:has-text('Warm Drive') .delete");
    await waitFor("the question", async () => {
      const asked = await (
        await browser.context.request.post(`${studio.base}/test/dialog_requests`)
      ).json();
      return asked.some((r) => r.message === "Move “Warm Drive” to the Trash?");
    });
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(named(commands, "delete_project"), []);
    assert.equal(await page.$(".editor"), null, "the card's delete button opens nothing");

    await queueAnswers(studio, [true]);
    await page.click(".cards .card:has-text('Warm Drive') .delete");
    await sentTimes(commands, "list_projects");
    await page.waitForFunction(() => document.querySelector(".cards") === null);
    assert.deepEqual(named(commands, "delete_project")[0].args, {
      dir: path.join(projectsDir, "Warm Drive"),
    });
    const trash = path.join(studio.home, ".local/share/Trash/files");
    assert.ok(fs.existsSync(path.join(trash, "Warm Drive", "project.json")), "in the Trash");
    assert.ok(!fs.existsSync(path.join(projectsDir, "Warm Drive")));
    assert.equal(await page.textContent(".library-count"), "One plugin, ready for any DAW.");
  });

  it("shows the failure of a project that cannot be read any more on open", async () => {
    const file = path.join(projectsDir, "Second", "project.json");
    fs.rmSync(file);
    fs.mkdirSync(file);
    await page.click(".hero");
    await page.waitForSelector(".library-error");
    const line = await page.textContent(".library-error");
    assert.ok(line.length > 0 && !line.includes("\n"), line);
    assert.equal(await page.$(".editor"), null);
    await screenshot(page, "library-open-failed");
    fs.rmdirSync(file);
    fs.writeFileSync(file, "{ this is not JSON");
    await page.click(".hero");
    await page.waitForFunction(
      (before) => document.querySelector(".library-error")?.textContent !== before,
      line,
    );
    assert.match(await page.textContent(".library-error"), /JSON/);
  });

  it("shows the one hint line in the bar without a sound server", async () => {
    await createThroughDialog(page, "Effect", { name: "Quiet" });
    const bar = await page.textContent(".transport");
    assert.match(bar, /^Audio is not available: .+/);
    assert.equal(await page.$(".transport .play"), null);
    assert.equal(await page.$(".tempo"), null);
    await screenshot(page, "transport-no-audio");
    await backToLibrary(page);
  });
});

describe("the news", () => {
  const items = [
    {
      id: "n3",
      title: "Amp blocks are here",
      body: "Three new amps.",
      url: "https://orvane.example/news/amps",
      image: "/logo.svg",
      published_at: "2026-12-16T09:00:00Z",
    },
    {
      id: "n2",
      title: "Markup stays text",
      body: '<img src=x onerror="window.__newsRan=1"><b>bold</b>',
      published_at: "2026-12-10T09:00:00Z",
    },
    {
      id: "n1",
      title: "Welcome",
      image: "https://pictures.elsewhere.example/welcome.png",
      published_at: "2026-12-01T09:00:00Z",
    },
  ];
  let studio;
  let page;
  let commands;

  before(async () => {
    studio = await studioWith({});
    ({ page, commands } = await openPage(browser.context, studio));
  });

  it("lists the news of the studio's own service", async () => {
    await page.waitForSelector('.news-card:not(.placeholder) .news-title:has-text("Hello")');
    assert.equal((await page.$$(".news-card")).length, 1);
    assert.equal(await page.textContent(".news-body"), "The news of the fake service.");
    assert.equal(await page.$(".news-offline"), null);
    const asked = (await studio.service.log()).map((entry) => entry.target);
    assert.ok(asked.includes("/v1/news?lang=en"), asked.join(", "));
  });

  it("shows three cards from the service, the markup as text", async () => {
    // The back end passes the service's answer through unchanged; the test answers for it.
    await page.route("**/ipc/news_list", (route) =>
      route.fulfill({ contentType: "application/json", body: JSON.stringify({ items }) }),
    );
    await page.reload();
    await page.waitForSelector(".news-card:not(.placeholder)");
    assert.deepEqual(await page.$$eval(".news-title", (all) => all.map((e) => e.textContent)), [
      "Amp blocks are here",
      "Markup stays text",
      "Welcome",
    ]);
    const second = await page.$(".news-card:nth-child(2)");
    assert.equal(await second.$eval(".news-body", (e) => e.textContent), items[1].body);
    assert.equal(await second.$("img, b"), null);
    assert.equal(await page.evaluate(() => window.__newsRan), undefined);
    // The picture from the page's own files shows; one from a host the
    // page's policy does not name never loads, and its card keeps its text.
    await page.waitForFunction(() => {
      const pictures = document.querySelectorAll(".news-picture");
      return pictures.length === 1 && pictures[0].complete && pictures[0].naturalWidth > 0;
    });
    assert.equal(await page.textContent(".news-card:nth-child(3) .news-title"), "Welcome");
    await screenshot(page, "news");
  });

  it("keeps the three cards with the offline line when the service is gone", async () => {
    // The service ends the connection of every news request from now on.
    await studio.service.script("GET", "/v1/news", Array(6).fill({ drop: true }));
    await page.unroute("**/ipc/news_list");
    await page.reload();
    await page.waitForSelector(".news-offline");
    assert.equal(
      await page.textContent(".news-offline"),
      "Offline: the news Studio saved last time.",
    );
    assert.equal((await page.$$(".news-card")).length, 3);
  });

  it("asks in German when the page is German", async () => {
    await page.evaluate(() => localStorage.setItem("orvane.lang", "de"));
    commands.length = 0;
    await page.reload();
    await sentTimes(commands, "news_list");
    assert.deepEqual(named(commands, "news_list")[0].args, { lang: "de" });
    await page.waitForSelector(".news-offline");
    assert.equal(await page.textContent(".news-head h2"), "Neuigkeiten");
    await page.evaluate(() => localStorage.removeItem("orvane.lang"));
  });
});

describe("the transport bar on a null sink", () => {
  let sound;
  let studio;
  let page;
  let commands;

  before(async () => {
    sound = await startSoundServer();
    started.push(() => sound.stop());
    studio = await studioWith({ soundServer: sound.server });
    ({ page, commands } = await openPage(browser.context, studio));
    await page.waitForSelector(".library .start-panel");
    await page.click(".start-choice:has-text('An effect')");
    await page.waitForSelector(".template.chosen");
    await page.click("button.create");
    await page.waitForSelector(".transport .play");
  });

  it("plays the effect and shows its output level, and Space stops", async () => {
    commands.length = 0;
    await page.click(".transport .play");
    await sentTimes(commands, "transport");
    assert.deepEqual(named(commands, "transport")[0].args, { play: true });
    assert.equal(
      await page.evaluate(() => document.documentElement.className.includes("playing")),
      true,
    );
    const start = Date.now();
    await waitFor("the OUT meter", async () => (await outLevels(page)).some((w) => w > 0), 1000);
    assert.ok(Date.now() - start <= 1000);
    await screenshot(page, "transport-playing");
    // Keys go to the page, not to the field that had the focus.
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("Space");
    await sentTimes(commands, "transport", 2);
    assert.deepEqual(named(commands, "transport")[1].args, { play: false });
    assert.equal(
      await page.evaluate(() => document.documentElement.classList.contains("playing")),
      false,
    );
  });

  it("keeps at most two meter calls out while the back end is held, then moves again", async () => {
    let out = 0;
    let most = 0;
    const meters = (request) => new URL(request.url()).pathname === "/ipc/meters";
    const sent = (request) => {
      if (!meters(request)) return;
      out += 1;
      most = Math.max(most, out);
    };
    const done = (request) => {
      if (meters(request)) out -= 1;
    };
    page.on("request", sent);
    page.on("requestfinished", done);
    page.on("requestfailed", done);
    await new Promise((r) => setTimeout(r, 200));
    studio.signal("SIGSTOP");
    await new Promise((r) => setTimeout(r, 200));
    const whileHeld = most;
    studio.signal("SIGCONT");
    const resumed = named(commands, "meters").length;
    await waitFor(
      "meters after the hold",
      () => named(commands, "meters").length >= resumed + 3,
      1000,
    );
    page.off("request", sent);
    page.off("requestfinished", done);
    page.off("requestfailed", done);
    assert.ok(whileHeld <= 2, `${whileHeld} meters calls were out at once`);
  });

  it("plays a dropped A.WAV, ignores a text file and shows a bad file's failure", async () => {
    const wav = path.join(studio.home, "A.WAV");
    fs.writeFileSync(wav, toneWav());
    const text = path.join(studio.home, "notes.txt");
    fs.writeFileSync(text, "not audio");
    const bad = path.join(studio.home, "broken.wav");
    fs.writeFileSync(bad, "RIFF this is not a wave file");

    commands.length = 0;
    await drop(studio, [text]);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(named(commands, "load_audio_file"), []);

    await drop(studio, [wav]);
    await sentTimes(commands, "load_audio_file");
    assert.deepEqual(named(commands, "load_audio_file")[0].args, { path: wav });
    await page.waitForFunction(
      () =>
        document.querySelector(".transport .source").selectedOptions[0]?.textContent === "♪ A.WAV",
    );
    await sentTimes(commands, "transport");
    assert.deepEqual(named(commands, "transport").at(-1).args, { play: true });
    await waitFor("the OUT meter", async () => (await outLevels(page)).some((w) => w > 0), 1000);

    const failed = page.waitForResponse((r) => r.url().endsWith("/ipc/load_audio_file"));
    await drop(studio, [bad]);
    const answer = await failed;
    assert.equal(answer.status(), 400);
    const reason = await answer.text();
    // The failure names the file.
    const shown = reason.includes(path.basename(bad)) ? reason : `${path.basename(bad)}: ${reason}`;
    await page.waitForFunction(
      (t) => document.querySelector(".drop-hint").textContent === t,
      shown,
    );
    assert.equal(
      await page.evaluate(
        () => document.querySelector(".transport .source").selectedOptions[0]?.textContent,
      ),
      "♪ A.WAV",
    );
    await screenshot(page, "transport-drop-failed");
  });

  it("sends DAW follow and stores it", async () => {
    commands.length = 0;
    await page.click(".follow button:has-text('Studio + DAW')");
    await sentTimes(commands, "set_daw_follow");
    assert.deepEqual(named(commands, "set_daw_follow")[0].args, { on: true });
    assert.equal(await page.evaluate(() => localStorage.getItem("orvane.dawFollow")), "1");
    assert.equal(await page.textContent(".daw-status"), "● plugin not open in the DAW");
  });

  it("plays note 60 with KeyA on an instrument project", async () => {
    await backToLibrary(page);
    await createThroughDialog(page, "Instrument");
    await page.waitForSelector(".piano");
    await screenshot(page, "transport-instrument");
    commands.length = 0;
    // Keys go to the page, not to the field that had the focus.
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.down("KeyA");
    await sentTimes(commands, "play_note");
    await page.keyboard.up("KeyA");
    await sentTimes(commands, "play_note", 2);
    assert.deepEqual(
      named(commands, "play_note").map((c) => c.args),
      [
        { kind: 0, key: 60, value: 0.8 },
        { kind: 1, key: 60, value: 0 },
      ],
    );
  });
});
