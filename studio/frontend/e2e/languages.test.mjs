// Every screen in German and Italian at the window's smallest size (1080 x 680):
// no shown text is an English text that has a translation (a literal that missed
// `translate`, or a label put together from English pieces), and no text runs
// out of its box or is cut off.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/languages.test.mjs
// ORVANE_SCREENSHOTS names a folder for a picture of every screen in each language.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  commandCaller,
  launchBrowser,
  openPage,
  startSoundServer,
  startStudio,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");

const WINDOW = { width: 1080, height: 680 };

/**
 * The English texts that must not show in a language: keys whose translation
 * differs, less those that are also a translation there ("Mix" may be shown
 * as the German for another key).
 */
function englishFor(code) {
  const table = JSON.parse(
    fs.readFileSync(path.join(import.meta.dirname, "..", "locales", `${code}.json`), "utf8"),
  );
  const shown = new Set(Object.values(table));
  // Numbers and signs ("100%") are values wherever else they show.
  return Object.keys(table).filter(
    (key) => table[key] !== key && !shown.has(key) && /\p{L}/u.test(key),
  );
}

/**
 * Places left out of the overflow check: the transport bar's message place,
 * which shrinks to the room left by design and shows its whole text as a
 * tooltip, and the sign-in screen's scene, whose blocks run past the window's
 * edges by design.
 */
const FLEXIBLE = ".transport .drop-hint, .gate-canvas";

/**
 * Runs in the page: texts (text nodes, the element's own text, titles,
 * placeholders, labels for assistive technology) that are English texts of the
 * list, and visible texts that run out of their element or are cut off.
 */
function review([english, data, flexible]) {
  const own = new Set(data);
  const known = new Set(english.filter((text) => !own.has(text)));
  const stray = new Set();
  const over = new Set();
  const name = (el) => {
    const classes = typeof el.className === "string" ? el.className.trim().split(/\s+/) : [];
    return [el.tagName.toLowerCase(), ...classes.filter(Boolean)].join(".");
  };
  const range = document.createRange();
  const textBox = (nodes) => {
    let box = null;
    for (const node of nodes) {
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        if (r.width === 0) continue;
        box = box
          ? {
              left: Math.min(box.left, r.left),
              right: Math.max(box.right, r.right),
              top: Math.min(box.top, r.top),
              bottom: Math.max(box.bottom, r.bottom),
            }
          : { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      }
    }
    return box;
  };
  for (const el of document.body.querySelectorAll("*")) {
    if (el.closest("svg, script, style, .cm-editor")) continue;
    for (const attribute of ["title", "placeholder", "aria-label"]) {
      const value = el.getAttribute(attribute)?.trim();
      if (value && known.has(value)) stray.add(`${name(el)} [${attribute}]: ${value}`);
    }
    // What a text field holds is the user's, not the page's.
    if (el.tagName === "TEXTAREA") continue;
    const nodes = [...el.childNodes].filter(
      (node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== "",
    );
    if (nodes.length === 0) continue;
    const whole = nodes
      .map((node) => node.textContent)
      .join("")
      .trim();
    for (const text of new Set([whole, ...nodes.map((node) => node.textContent.trim())]))
      if (known.has(text)) stray.add(`${name(el)}: ${text}`);
    // Overflow, for what is drawn: not the options of a closed list, nor
    // what a closed section holds.
    const style = getComputedStyle(el);
    const box = el.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || style.visibility === "hidden") continue;
    if (el.closest("select, .react-flow__viewport")) continue;
    const folded = el.closest("details:not([open])");
    if (folded && !el.closest("summary")) continue;
    if (el.closest(flexible)) continue;
    const text = textBox(nodes);
    if (!text) continue;
    const outside = (b) =>
      text.right > b.right + 1 ||
      text.left < b.left - 1 ||
      text.bottom > b.bottom + 1 ||
      text.top < b.top - 1;
    const clips = style.overflowX !== "visible" || style.overflowY !== "visible";
    if (
      clips &&
      !/auto|scroll/.test(style.overflowX + style.overflowY) &&
      (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1)
    ) {
      over.add(`${name(el)}: "${whole}" is cut off`);
      continue;
    }
    // A word too long for its box is broken in two.
    for (const node of nodes)
      for (const word of node.textContent.matchAll(/[^\s/–-]+/g)) {
        range.setStart(node, word.index);
        range.setEnd(node, word.index + word[0].length);
        if (new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1)
          over.add(`${name(el)}: "${word[0]}" is broken in two`);
      }
    // The text's own box, then the boxes it sits in up to one that scrolls or
    // is placed on its own: the text may not stick out of any of them.
    let clipped = false;
    for (let holder = el, depth = 0; holder !== document.body && depth < 4; depth += 1) {
      const held = getComputedStyle(holder);
      const rect = holder.getBoundingClientRect();
      if (/auto|scroll/.test(held.overflowX + held.overflowY)) break;
      if (held.display !== "contents" && outside(rect)) {
        over.add(`${name(el)}: "${whole}" runs out of ${holder === el ? "its box" : name(holder)}`);
        clipped = true;
        break;
      }
      if (held.position === "absolute" || held.position === "fixed") break;
      holder = holder.parentElement;
    }
    if (clipped) continue;
    // Cut at the side by the nearest box that clips: a scrolling list may hide
    // what is above or below, but nothing reads a text cut in half sideways.
    for (let holder = el.parentElement; holder && holder !== document.body;) {
      const held = getComputedStyle(holder);
      if (held.overflowX !== "visible") {
        const rect = holder.getBoundingClientRect();
        const across = text.right > rect.left && text.left < rect.right;
        const within = text.bottom > rect.top && text.top < rect.bottom;
        if (across && within && (text.left < rect.left - 1 || text.right > rect.right + 1))
          over.add(`${name(el)}: "${whole}" is cut off by ${name(holder)}`);
        break;
      }
      holder = holder.parentElement;
    }
  }
  return { stray: [...stray], over: [...over] };
}

let browser;
let sound;
let studio;
/** A second studio, signed out: the sign-in screen. */
let gate;
let page;
let call;
/** The projects' folders: their own texts show as the user wrote them. */
const folders = [];
/** Other texts of the test's own data (news). */
const data = [];
const found = { de: [], it: [] };

async function shoot(code, screen) {
  const folder = process.env.ORVANE_SCREENSHOTS;
  if (folder) await page.screenshot({ path: path.join(folder, `lang-${code}-${screen}.png`) });
}

/** Reviews what is on screen now, noting what is wrong under the screen's name. */
async function check(code, screen) {
  await page.evaluate(() => document.fonts.ready);
  const { stray, over } = await page.evaluate(review, [
    englishFor(code),
    [...data, ...folders.flatMap(projectTexts)],
    FLEXIBLE,
  ]);
  for (const line of stray) found[code].push(`${screen}: English: ${line}`);
  for (const line of over) found[code].push(`${screen}: ${line}`);
  await shoot(code, screen);
}

async function openProject(name) {
  await page.goto(studio.url);
  await page.waitForSelector(".library .hero");
  await page.click(`.library :text-is("${name}")`);
  await page.waitForSelector(".editor");
}

/** The n-th tab of the editor (Sound 1 ... Export 5). */
const tab = (n) => page.click(`.tabs [role="tab"]:nth-child(${n})`);

/** Selects a block on the canvas, wherever the view has put it. */
async function select(id) {
  await page.locator(`.react-flow__node[data-id="${id}"]`).dispatchEvent("click");
  await page.waitForSelector(`.react-flow__node[data-id="${id}"].selected`);
}

/** The effect project: the template's chain, then one block of every other kind. */
function extendEffect(folder) {
  const file = path.join(folder, "project.json");
  const project = JSON.parse(fs.readFileSync(file, "utf8"));
  const added = ["compressor", "delay", "reverb", "width", "dsp"].map((type) => ({
    id: `b_${type}`,
    type,
  }));
  const graph = project.graph;
  const out = graph.nodes.pop();
  graph.nodes.push(...added, { id: "lfo", type: "modulator" }, out);
  const chain = ["trim", ...added.map((n) => n.id), "out"];
  graph.connections = graph.connections.filter((c) => c !== "trim -> out");
  graph.connections.push(...chain.slice(1).map((id, i) => `${chain[i]} -> ${id}`));
  project.presets = [{ name: "Weich", category: "Warm", values: {} }];
  fs.writeFileSync(file, JSON.stringify(project, null, 2));
}

/** The texts a project holds: its names, descriptions, labels and layer texts. */
function projectTexts(folder) {
  const project = JSON.parse(fs.readFileSync(path.join(folder, "project.json"), "utf8"));
  const texts = [project.product.name, project.product.description];
  for (const control of project.parameters ?? [])
    texts.push(control.name, ...(control.labels ?? []));
  for (const preset of project.presets ?? []) texts.push(preset.name, preset.category);
  const layers = (list) => {
    for (const layer of list ?? []) {
      texts.push(layer.name, layer.text);
      layers(layer.children);
    }
  };
  layers(project.gui?.layers);
  return texts.filter((text) => typeof text === "string");
}

before(async () => {
  sound = await startSoundServer();
  [browser, studio, gate] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, { signedIn: "ada@example.com", soundServer: sound.server }),
    startStudio(studioPath, {}),
  ]);
  ({ page } = await openPage(browser.context, studio));
  await page.setViewportSize(WINDOW);
  await page.emulateMedia({ reducedMotion: "reduce" });
  call = commandCaller(page);
  await page.waitForSelector(".library");
  const effect = await call("create_project", {
    template: "drive",
    name: "Prüfstand",
    vendor: "Ada",
  });
  const sampler = await call("create_project", {
    template: "sampler",
    name: "Tastenkiste",
    vendor: "Ada",
  });
  const synth = await call("create_project", {
    template: "analog",
    name: "Klangbank",
    vendor: "Ada",
  });
  extendEffect(effect);
  folders.push(effect, synth, sampler);
  // News as the service gives it, so that the panel shows its cards.
  const day = 86400000;
  const items = [1, 3].map((days, i) => ({
    id: `n${i}`,
    title: "Orvane 1.1",
    body: "Amps and cabinets.",
    url: "https://orvane.example/news",
    published_at: new Date(Date.now() - days * day).toISOString(),
  }));
  data.push("Orvane 1.1", "Amps and cabinets.");
  await page.route("**/ipc/news_list", (route) =>
    route.fulfill({ contentType: "application/json", body: JSON.stringify({ items }) }),
  );
  // A new version on offer, so that the update card shows 4 s after each start.
  await page.route("**/ipc/update_check", (route) =>
    route.fulfill({ json: { version: "1.0.2", current: "1.0.1", notes: "Faster" } }),
  );
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  await gate?.stop();
  await sound?.stop();
});

for (const code of ["de", "it"]) {
  describe(`the page in ${code}`, () => {
    before(async () => {
      await page.goto(studio.url);
      await page.evaluate((lang) => localStorage.setItem("orvane.lang", lang), code);
    });

    it("library and new plugin dialog", async () => {
      await page.goto(studio.url);
      await page.waitForSelector(".library .hero");
      await page.waitForSelector(".news-card:not(.placeholder)");
      await check(code, "library");
      await page.click(".new-plugin-button");
      await page.waitForSelector(".kind");
      await check(code, "new-plugin");
      for (const n of [1, 2]) {
        await page.click(`.kind:nth-child(${n})`);
        await page.waitForSelector(".template");
        await check(code, `new-plugin-${n}`);
        await page.click(".new-plugin .actions button.ghost >> nth=0");
      }
      await page.click(".new-plugin .actions button.ghost");
      await page.click(".library .settings-button");
      await page.waitForSelector(".sheet .rail-item.on");
      const sections = await page.locator(".sheet .rail-item").count();
      for (let n = 0; n < sections; n += 1) {
        await page.click(`.sheet .rail-item >> nth=${n}`);
        await check(code, `settings-${n + 1}`);
      }
      await page.keyboard.press("Escape");
      await page.waitForSelector(".sheet", { state: "detached" });
      studio.signal("SIGUSR2");
      await page.waitForSelector(".about .pill");
      await check(code, "about");
      await page.keyboard.press("Escape");
    });

    it("Sound tab, transport bar and every inspector", async () => {
      await openProject("Prüfstand");
      await page.waitForSelector(".sound-canvas .ov-node");
      await check(code, "sound");
      // Every group of the palette open: its variants.
      for (const head of await page.locator(".palette-head").all()) await head.click();
      await check(code, "palette");
      for (const id of [
        "tone",
        "b_compressor",
        "tube",
        "blend",
        "trim",
        "b_delay",
        "b_reverb",
        "b_width",
        "lfo",
        "b_dsp",
      ]) {
        await select(id);
        await check(code, `inspector-${id}`);
      }
      await page.click(".dsp-reference summary");
      await check(code, "dsp-reference");
      await page.click(".dsp-enlarge");
      await page.waitForSelector(".dsp-dialog");
      await check(code, "dsp-dialog");
      await page.keyboard.press("Escape");
    });

    it("synth editor and builder", async () => {
      await openProject("Klangbank");
      await page.waitForSelector(".sound-canvas .ov-node");
      await check(code, "instrument");
      await page.locator('.react-flow__node:has([data-type="synth"])').first().dblclick();
      await page.waitForSelector(".synth-editor");
      for (const n of [1, 2, 3, 4, 5, 6]) {
        const next = page.locator(`.se-tabs .tab:nth-child(${n})`);
        if ((await next.count()) === 0) break;
        await next.click();
        await check(code, `synth-editor-${n}`);
      }
      await page.keyboard.press("Escape");
      await page.click('.palette [data-type="synth"]');
      await page.waitForSelector(".synth-builder");
      await check(code, "synth-builder");
      await openProject("Tastenkiste");
      await page.locator('.react-flow__node:has([data-type="synth"])').first().dblclick();
      await page.waitForSelector(".synth-editor");
      await check(code, "sample-zones");
    });

    it("Controls, Presets, Look and Export tabs", async () => {
      await openProject("Prüfstand");
      await tab(2);
      await page.waitForSelector(".controls-tab");
      await check(code, "controls");
      await page.locator(".row-menu .icon-button").first().click();
      await check(code, "controls-menu");
      await tab(3);
      await check(code, "presets");
      await tab(4);
      await page.waitForSelector(".gui-canvas");
      await check(code, "look");
      // The first language customises the interface; the second finds its layers.
      if ((await page.locator(".layer-list").count()) === 0) {
        await page.click(".look-tab button.primary");
        await page.waitForSelector(".layer-list");
      }
      await check(code, "look-layers");
      await page.click('[data-kind="text"]');
      await page.waitForSelector(".font-field");
      await check(code, "look-text");
      await page.click(".font-field");
      await page.waitForSelector(".font-popup");
      await check(code, "font-picker");
      await page.keyboard.press("Escape");
      for (const kind of ["knob", "button", "menu", "xy", "meter", "presets", "rect"]) {
        await page.click(`[data-kind="${kind}"]`);
        await page.waitForSelector(".layer-row.selected");
        await check(code, `look-${kind}`);
      }
      await tab(5);
      await page.waitForSelector(".update-card", { timeout: 15000 });
      await check(code, "export");
      // The update cannot be installed here: the card's failed line.
      await page.click(".update-card button.primary");
      await page.waitForSelector(".update-line.failed", { timeout: 15000 });
      await check(code, "update-failed");
      await page.click(".update-card button:not(.primary)");
      // Installed, a Mac package refused while offline, a Windows package saved.
      await page.click("button.install");
      await page.waitForSelector(".installed-card");
      await page.route("**/ipc/export_mac", (route) =>
        route.fulfill({ status: 500, body: "offline" }),
      );
      const zip = path.join(studio.home, "Prüfstand (Windows).zip");
      await page.route("**/ipc/export_windows", (route) => route.fulfill({ json: zip }));
      const answers = await browser.context.request.post(`${studio.base}/test/dialog_answers`, {
        data: [path.join(studio.home, "Prüfstand (Mac).zip"), zip],
      });
      assert.equal(answers.status(), 200);
      await page.click(".mac-export button.save");
      await page.waitForSelector(".mac-export .hint.failed");
      await page.click(".windows-export button.save");
      await page.waitForSelector(".windows-export .hint.ok");
      await check(code, "export-done");
      await page.unroute("**/ipc/export_mac");
      await page.unroute("**/ipc/export_windows");
    });

    it("sign-in screen and its steps", async () => {
      await page.goto(gate.url);
      await page.evaluate((lang) => localStorage.setItem("orvane.lang", lang), code);
      await page.reload();
      await page.waitForSelector("#signin-email");
      await check(code, "sign-in");
      await page.fill("#signin-email", "ada@example.com");
      await page.press("#signin-email", "Enter");
      await page.waitForSelector("#signin-name");
      await check(code, "sign-up");
      await page.fill("#signin-name", "Ada Audio");
      await page.check(".signin-flow .fmt input >> nth=0");
      await page.click(".signin-flow button.primary");
      await page.waitForSelector("#signin-code");
      await check(code, "sign-in-code");
    });

    it("shows no English and nothing cut off", () => {
      assert.deepEqual(found[code], []);
    });
  });
}
