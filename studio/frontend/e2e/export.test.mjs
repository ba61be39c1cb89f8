// The Export tab in chromium on an effect project, signed in against the fake
// service: the CLAP install into the test's HOME and its removal, live
// updates that spring back when the link cannot be switched, the Windows
// package with "Show in folder", and the Mac export's progress and failure
// from the fake build service.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/export.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { commandCaller, launchBrowser, openPage, startStudio, waitFor } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

const shot = (name) =>
  process.env.ORVANE_SCREENSHOTS ? path.join(process.env.ORVANE_SCREENSHOTS, name) : undefined;

let browser;
let studio;
let page;
let commands;
let projectDir;
let productId;
let tools; // a folder with a stand-in for xdg-open that notes what it was asked to open
let opened;

const named = (name) => commands.filter((c) => c.command === name);
const clapFile = () => path.join(studio.home, ".clap", "Warm Drive.clap");
const liveLinkFile = () =>
  path.join(studio.home, ".local/share/Orvane/LiveLink", `${productId}.json`);
const liveBox = () => page.locator(".export-choice.live input");
const failureLine = () => page.locator(".install-card .hint.failed");

async function queueAnswers(answers) {
  const answer = await browser.context.request.post(`${studio.base}/test/dialog_answers`, {
    data: answers,
  });
  assert.equal(answer.status(), 200);
}

before(async () => {
  tools = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-tools-"));
  opened = path.join(tools, "opened.txt");
  fs.writeFileSync(
    path.join(tools, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`,
    { mode: 0o755 },
  );
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { env: { PATH: `${tools}:${process.env.PATH}` } }),
  ]);
  ({ page, commands } = await openPage(browser.context, studio));
  // A real sign-in: the code goes to the fake service and its token into the
  // test keyring, where the Mac export reads it.
  const status = await commandCaller(page)("account_verify", {
    email: "ada@example.com",
    code: "123456",
  });
  assert.equal(status.signedIn, true, JSON.stringify(status));
  await page.reload();
  await page.waitForSelector(".library .start-panel");
  await page.click(".start-choice:has-text('An effect')");
  await page.waitForSelector(".template.chosen");
  await page.click("button.create");
  await page.waitForSelector(".editor");
  const info = await commandCaller(page)("app_info", {});
  const folders = fs.readdirSync(info.projectsDir);
  assert.equal(folders.length, 1, folders.join(", "));
  projectDir = path.join(info.projectsDir, folders[0]);
  productId = JSON.parse(fs.readFileSync(path.join(projectDir, "project.json"), "utf8")).product.id;
  await page.click(".tabs .tab:has-text('Export')");
  await page.waitForSelector(".export-tab .install-card");
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  if (tools) fs.rmSync(tools, { recursive: true, force: true });
});

describe("the Export tab on an effect project", () => {
  it("offers CLAP alone on Linux and installs it into ~/.clap with the live link", async () => {
    const offered = await page.$$eval(".export-choice[data-format] b", (all) =>
      all.map((b) => b.textContent),
    );
    assert.deepEqual(offered, ["CLAP"]);
    assert.equal(await page.textContent("button.install"), "Install in my DAW");
    assert.equal(fs.existsSync(clapFile()), false);

    await page.click("button.install");
    await page.waitForSelector(".installed-card");
    assert.deepEqual(named("install_plugin").at(-1).args, {
      dir: projectDir,
      formats: ["clap"],
      live: true,
    });
    assert.ok(fs.statSync(clapFile()).isFile(), clapFile());
    assert.equal(await page.textContent(".installed-card h3"), "✓ Installed");
    assert.deepEqual(
      await page.$$eval(".installed-card .bundles li", (all) => all.map((li) => li.textContent)),
      [`CLAP: ${clapFile()}`],
    );
    assert.match(await page.textContent(".installed-card"), /Live updates are on/);
    assert.equal(
      JSON.parse(fs.readFileSync(liveLinkFile(), "utf8")).project,
      projectDir,
      "the plug-in finds the project through the live-link file",
    );
    assert.equal(await page.textContent("button.install"), "Install again");
    await page.screenshot({ path: shot("export-installed.png") });
  });

  it("puts live updates back with the failure line when the link cannot be switched", async () => {
    await page.route("**/ipc/set_live_link", (route) =>
      route.fulfill({ status: 500, contentType: "text/plain", body: "the link is stuck" }),
    );
    try {
      await liveBox().click();
      await waitFor("the failure line", async () => (await failureLine().count()) > 0, 5000);
      assert.equal(await failureLine().textContent(), "the link is stuck");
      assert.equal(await liveBox().isChecked(), true, "the box shows the link as it is");
      assert.ok(fs.existsSync(liveLinkFile()));
      await page.screenshot({ path: shot("export-live-link-failed.png") });
    } finally {
      await page.unroute("**/ipc/set_live_link");
    }
    // The link itself, switched for real: the file goes, and the card says so.
    await liveBox().click();
    await waitFor("the link off", () => !fs.existsSync(liveLinkFile()), 5000);
    await waitFor(
      "the card without the live line",
      async () => !/Live updates are on/.test(await page.textContent(".installed-card")),
      5000,
    );
    assert.equal(await liveBox().isChecked(), false);
    assert.deepEqual(named("set_live_link").at(-1).args, { dir: projectDir, on: false });
  });

  it("removes the plug-in when the question is answered yes", async () => {
    await queueAnswers([true]);
    await page.click("button.remove");
    await page.waitForSelector(".installed-card", { state: "detached" });
    assert.equal(fs.existsSync(clapFile()), false);
    assert.equal(named("uninstall_plugin").length, 1);
    const asked = await (
      await browser.context.request.post(`${studio.base}/test/dialog_requests`, { data: {} })
    ).json();
    assert.equal(asked.at(-1).dialog, "message");
    assert.equal(asked.at(-1).message, "Remove “Warm Drive” from your DAW?");
    assert.equal(await page.textContent("button.install"), "Install in my DAW");
  });

  it("saves the Windows package where the dialog says and shows its folder", async (t) => {
    const dest = path.join(studio.home, "Desktop", "Warm Drive (Windows).zip");
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    const card = page.locator(".windows-export");
    await queueAnswers([dest]);
    const responded = page.waitForResponse((r) => r.url().endsWith("/ipc/export_windows"), {
      timeout: 120000,
    });
    await card.locator("button.save").click();
    const response = await responded;
    const saveRequest = (
      await (
        await browser.context.request.post(`${studio.base}/test/dialog_requests`, { data: {} })
      ).json()
    ).at(-1);
    assert.equal(saveRequest.dialog, "save");
    assert.equal(saveRequest.defaultPath, "Warm Drive (Windows).zip");
    assert.deepEqual(saveRequest.filters, [{ name: "Zip", extensions: ["zip"] }]);
    assert.deepEqual(named("export_windows").at(-1).args, { dir: projectDir, dest });
    await card.locator(".hint.ok, .hint.failed").first().waitFor();

    if (response.ok()) {
      assert.ok(fs.statSync(dest).size > 0, "the zip is written");
    } else {
      // A studio without its Windows shells (the cross build makes them, and
      // the suite's first run comes before it) or without the service's packs
      // answers with a sentence of its own: shown as it came. The way on from
      // a written zip is then taken with the answer of a successful export.
      const sentence = await response.text();
      t.diagnostic(`the Windows export answered: ${sentence}`);
      assert.ok(!["offline", "signed_out", "taken"].includes(sentence), sentence);
      assert.equal(await card.locator(".hint.failed").textContent(), sentence);
      assert.equal(fs.existsSync(dest), false);
      await page.route("**/ipc/export_windows", (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(dest) }),
      );
      try {
        await queueAnswers([dest]);
        await card.locator("button.save").click();
        await card.locator(".hint.ok").waitFor();
      } finally {
        await page.unroute("**/ipc/export_windows");
      }
      assert.equal(await card.locator(".hint.failed").count(), 0, "one outcome at a time");
    }
    assert.equal(await card.locator(".hint.ok").textContent(), `✓ ${dest}`);
    await page.screenshot({ path: shot("export-windows.png") });

    assert.equal(await card.locator("button.reveal").textContent(), "Show in folder");
    await card.locator("button.reveal").click();
    await waitFor("the folder opened", () => fs.existsSync(opened), 5000);
    assert.deepEqual(named("show_folder").at(-1).args, { path: path.dirname(dest) });
    assert.equal(fs.readFileSync(opened, "utf8"), `${path.dirname(dest)}\n`);
  });

  it("shows the Mac export's progress in its button and the build service's failure", async () => {
    // Three stand-in shells of the build service, and a job that waits in
    // line, is signed, then fails at Apple's check.
    const shells = {};
    for (const format of ["au", "vst3", "clap"]) {
      shells[format] = path.join(tools, `shell-${format}`);
      fs.writeFileSync(shells[format], `shell ${format} `.repeat(100));
    }
    const queued = { state: "queued", position: 2 };
    const signing = { state: "running", step: "signing" };
    const answer = await fetch(`${studio.service.base}/_fake/mac`, {
      method: "POST",
      body: JSON.stringify({
        shells,
        polls: [queued, signing, { state: "failed", error: "notarize_failed" }],
      }),
    });
    assert.equal(answer.status, 200);

    const card = page.locator(".mac-export");
    const button = card.locator("button.save");
    assert.equal(await button.textContent(), "Save for Mac…");
    await queueAnswers([path.join(studio.home, "Warm Drive (Mac).zip")]);
    await button.click();
    const seen = new Set();
    await waitFor(
      "the failure",
      async () => {
        if (await button.isDisabled()) {
          const words = await button.textContent();
          if (words.startsWith("In line") && !seen.has(words))
            await page.screenshot({ path: shot("export-mac-queued.png") });
          seen.add(words);
        }
        return (await card.locator(".hint.failed").count()) > 0;
      },
      60000,
    );
    assert.ok(seen.has("In line: 2 ahead of you"), [...seen].join(" | "));
    assert.ok(seen.has("Signing…"), [...seen].join(" | "));
    assert.equal(
      await card.locator(".hint.failed").textContent(),
      "Orvane's server could not finish your plugin. Try again; if it happens again, write to hello@orvanelabs.com.",
    );
    assert.equal(await button.textContent(), "Save for Mac…");
    assert.equal(await button.isDisabled(), false);
    assert.equal(fs.existsSync(path.join(studio.home, "Warm Drive (Mac).zip")), false);
    await page.screenshot({ path: shot("export-mac-failed.png") });
  });
});
