// The Look tab in chromium through the loopback adapter: the back end's
// rendering on the stage (checked by pixels of the canvas), Customise and
// adding a layer, a move's calls, Try mode with the preset popup, the font
// picker against a loopback font service, and paths that leave the project.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node --test e2e/look.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import { after, before, describe, it } from "node:test";
import {
  launchBrowser,
  openPage,
  spreadRects,
  startSoundServer,
  startStudio,
  waitFor,
} from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
assert.ok(studioPath, "ORVANE_STUDIO_IPC names orvane-studio-ipc");
const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

let browser;
let studio;
let fontService;
let page;
let commands;
let dir;
let sound;

/**
 * A loopback stand-in of the public font service: one family with DejaVu Sans as its file, and
 * one whose file is missing.
 */
function startFontService() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname === "/metadata/fonts") {
      res.end(
        ")]}'\n" +
          JSON.stringify({
            familyMetadataList: [
              {
                family: "Open Sans",
                category: "Sans Serif",
                fonts: { 400: {}, "700i": {} },
                popularity: 1,
              },
              { family: "Gone Sans", category: "Sans Serif", fonts: { 400: {} }, popularity: 2 },
            ],
          }),
      );
    } else if (url.pathname === "/css2") {
      const { port } = server.address();
      const family = url.searchParams.get("family").split(":")[0];
      const file = family === "Gone Sans" ? "gone.ttf" : "DejaVuSans.ttf";
      res.setHeader("Content-Type", "text/css");
      res.end(
        `@font-face { font-family: '${family}'; ` +
          `src: url(http://127.0.0.1:${port}/files/${file}) format('truetype'); }`,
      );
    } else if (url.pathname === "/files/DejaVuSans.ttf") {
      // Font files are fetched across origins, as the public service allows.
      res.setHeader("Access-Control-Allow-Origin", "*");
      res.end(fs.readFileSync(DEJAVU));
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

/** A PNG of one colour, w x h. */
function solidPng(w, h, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "ascii");
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) rows.set([r, g, b], y * (w * 3 + 1) + 1 + x * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const call = (name, args) =>
  page.evaluate(
    async ([n, a]) => {
      const r = await fetch(`/ipc/${n}`, { method: "POST", body: JSON.stringify(a) });
      const text = await r.text();
      return r.ok ? JSON.parse(text) : { failed: text };
    },
    [name, args],
  );

const projectFile = () => JSON.parse(fs.readFileSync(path.join(dir, "project.json"), "utf8"));

/** RGBA of the stage canvas at a point in design units. */
const pixelAt = (x, y) =>
  page.evaluate(
    ([dx, dy]) => {
      const canvas = document.querySelector(".gui-canvas");
      const scale = canvas.width / parseFloat(canvas.style.width);
      const shown = canvas.getBoundingClientRect().width / window.__designWidth;
      const g = canvas.getContext("2d");
      return [
        ...g.getImageData(Math.floor(dx * shown * scale), Math.floor(dy * shown * scale), 1, 1)
          .data,
      ];
    },
    [x, y],
  );

/** The page point of a design point on the stage. */
async function screenPoint(x, y) {
  const box = await page.locator(".gui-canvas").boundingBox();
  const M = box.width / (await designWidth());
  return [box.x + x * M, box.y + y * M];
}

const designWidth = () =>
  page.evaluate(() => {
    const text = document.querySelector(".design-size").textContent;
    window.__designWidth = Number(text.split(" × ")[0]);
    return window.__designWidth;
  });

async function waitForPicture(what, check) {
  await designWidth();
  await waitFor(what, async () => check(), 10000);
}

async function openProject() {
  await page.goto(studio.url);
  await page.click(".hero");
  await page.waitForSelector(".editor");
  await page.click('[role="tab"]:has-text("Look")');
  await page.waitForSelector(".gui-canvas");
}

const until = (what, probe) => waitFor(what, probe, 10000);

before(async () => {
  [fontService, sound] = await Promise.all([startFontService(), startSoundServer()]);
  const base = `http://127.0.0.1:${fontService.address().port}`;
  [browser, studio] = await Promise.all([
    launchBrowser(),
    startStudio(studioPath, {
      signedIn: "ada@example.com",
      soundServer: sound.server,
      env: { ORVANE_FONTS_METADATA_URL: base, ORVANE_FONTS_CSS_URL: base },
    }),
  ]);
  ({ page, commands } = await openPage(browser.context, studio));
  await page.waitForSelector(".library");
  dir = await call("create_project", { template: "drive", name: "Looks", vendor: "Ada" });
  const project = projectFile();
  project.presets = [{ name: "Soft", values: {} }];
  fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project, null, 2));
  await openProject();
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  fontService?.close();
  await sound?.stop();
});

/** The outline of the first layer of `type` in the automatic layout. */
async function defaultBox(type) {
  const layout = await call("gui_default_layout", { dir, json: JSON.stringify(projectFile()) });
  const walk = (list, prefix) => {
    for (const [i, layer] of list.entries()) {
      const p = `${prefix}${prefix ? ".children" : "$.gui.layers"}[${i}]`;
      if (layer.type === type) return p;
      if (Array.isArray(layer.children)) {
        const inner = walk(layer.children, p);
        if (inner) return inner;
      }
    }
    return null;
  };
  const found = walk(layout.layers, "");
  const { boxes } = await call("gui_boxes", {});
  const box = boxes.find((b) => b.path === found);
  const xs = [0, 2, 4, 6].map((i) => box.quad[i]);
  const ys = [1, 3, 5, 7].map((i) => box.quad[i]);
  return { x: (Math.min(...xs) + Math.max(...xs)) / 2, y: (Math.min(...ys) + Math.max(...ys)) / 2 };
}

async function knobValue() {
  const values = await call("get_params", { ids: projectFile().parameters.map((p) => p.id) });
  return values[projectFile().parameters[0].id];
}

describe("the stage", () => {
  it("draws the automatic interface in more than one colour", async () => {
    await waitForPicture("a picture of more than one colour", () =>
      page.evaluate(() => {
        const canvas = document.querySelector(".gui-canvas");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        const seen = new Set();
        for (let i = 0; i < data.length; i += 4 * 97)
          seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return seen.size > 1;
      }),
    );
  });

  it("turns a knob in Try mode, opens the preset menu, and adds no preset when the values cannot be read", async () => {
    await page.click('button:has-text("Try it")');
    const knob = await defaultBox("knob");
    const before = await knobValue();
    const drag = async () => {
      const [x, y] = await screenPoint(knob.x, knob.y);
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let i = 1; i <= 5; i++) await page.mouse.move(x, y - i * 12);
      await page.mouse.up();
    };
    await drag();
    await until("the knob to turn", async () => (await knobValue()) !== before);

    const name = await defaultBox("presetName");
    const [nx, ny] = await screenPoint(name.x, name.y);
    await page.mouse.click(nx, ny);
    await page.waitForSelector(".gui-popup");
    assert.match(await page.textContent(".gui-popup"), /Soft/);
    await page.route("**/ipc/get_params", (route) =>
      route.fulfill({ status: 500, body: "no values" }),
    );
    await page.click('button:has-text("Save as a new preset…")');
    await page.click('.gui-save-form button[type="submit"]');
    await page.waitForSelector('.gui-save-form .warning:has-text("no values")');
    await page.unroute("**/ipc/get_params");
    await page.mouse.click(5, 5); // the backdrop closes it
    await page.waitForSelector(".gui-popup", { state: "detached" });
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(projectFile().presets.length, 1);

    // The press that opened the menu left no gesture behind: the knob turns again.
    const turned = await knobValue();
    await drag();
    await until("the knob to turn again", async () => (await knobValue()) !== turned);
    await page.click('button:has-text("Design")');
  });

  it("patches the stage in Try mode into the frame the back end draws, at two zooms", async () => {
    // The canvas once it stops changing, against a whole frame of its size, both read back
    // through a canvas: the number of bytes that differ.
    const stageAgainstFrame = async () => {
      let last = "";
      await until("the stage to settle", async () => {
        const now = await page.evaluate(() => {
          const canvas = document.querySelector(".gui-canvas");
          const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
          let sum = 0;
          for (let i = 0; i < data.data.length; i += 1) sum = (sum * 31 + data.data[i]) | 0;
          return `${canvas.width}x${canvas.height}:${sum}`;
        });
        const settled = now === last;
        last = now;
        if (!settled) await new Promise((r) => setTimeout(r, 150));
        return settled;
      });
      return page.evaluate(async () => {
        const canvas = document.querySelector(".gui-canvas");
        const { width: w, height: h } = canvas;
        const shown = canvas.getContext("2d").getImageData(0, 0, w, h).data;
        const r = await fetch("/ipc/gui_frame", {
          method: "POST",
          body: JSON.stringify({ w, h, force: true }),
        });
        const bytes = new Uint8ClampedArray(await r.arrayBuffer());
        if (bytes.length !== w * h * 4) return `a frame of ${bytes.length} bytes`;
        const scratch = document.createElement("canvas");
        scratch.width = w;
        scratch.height = h;
        const g = scratch.getContext("2d");
        g.putImageData(new ImageData(bytes, w, h), 0, 0);
        const whole = g.getImageData(0, 0, w, h).data;
        let differ = 0;
        for (let i = 0; i < whole.length; i += 1) if (whole[i] !== shown[i]) differ += 1;
        return differ;
      });
    };
    // The frames the stage draws in a drag: patches after the first.
    const sizes = [];
    await page.route("**/ipc/gui_frame", async (route) => {
      const response = await route.fetch();
      const body = await response.body();
      if (body.length > 0) sizes.push(body.length);
      await route.fulfill({ response, body });
    });
    await page.click('button:has-text("Try it")');
    const knob = await defaultBox("knob");
    for (const zoom of ["1", "fit"]) {
      await page.selectOption("select.zoom", zoom);
      const before = await knobValue();
      const [x, y] = await screenPoint(knob.x, knob.y);
      sizes.length = 0;
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let i = 1; i <= 6; i++) await page.mouse.move(x, y + (i % 2 ? -20 : -10) * i);
      await page.mouse.up();
      await until("the knob to turn", async () => (await knobValue()) !== before);
      assert.equal(await stageAgainstFrame(), 0, `zoom ${zoom}`);
      const whole = await page.evaluate(() => {
        const canvas = document.querySelector(".gui-canvas");
        return canvas.width * canvas.height * 4;
      });
      assert.ok(
        sizes.some((n) => n < whole / 4),
        `patches smaller than a quarter frame at zoom ${zoom}: ${sizes}`,
      );
    }
    // A frame still on its way through the recorder finishes before the route goes.
    await page.unrouteAll({ behavior: "wait" });
    await page.click('button:has-text("Design")');
  });

  it("customises into layers and draws a new rectangle in its colour", async () => {
    await page.click('.auto-bar button:has-text("Customise")');
    await until("layers in the file", async () => Array.isArray(projectFile().gui?.layers));
    const count = projectFile().gui.layers.length;
    assert.ok(count > 1, `${count} layers`);
    await page.click('[data-kind="rect"]');
    await until(
      "the rectangle in the file",
      async () => projectFile().gui.layers.length === count + 1,
    );
    const [W, H] = projectFile().gui.size;
    await waitForPicture("#2a2a32 at the rectangle's centre", async () => {
      const [r, g, b] = await pixelAt(W / 2, H / 2);
      return Math.abs(r - 0x2a) <= 3 && Math.abs(g - 0x2a) <= 3 && Math.abs(b - 0x32) <= 3;
    });
    if (process.env.ORVANE_SCREENSHOTS)
      await page.screenshot({ path: path.join(process.env.ORVANE_SCREENSHOTS, "look.png") });
  });

  it("moves it 50 px at 100 % with one gui_move_layer at a time and one save on release", async () => {
    await page.selectOption(".zoom", "1");
    const layers = projectFile().gui.layers;
    const rect = layers[layers.length - 1];
    await page.waitForFunction(
      () => parseFloat(document.querySelector(".gui-canvas").style.width) === window.__designWidth,
    );
    const [x, y] = await screenPoint(rect.x + rect.w / 2, rect.y + rect.h / 2);
    let inFlight = 0;
    let most = 0;
    page.on("request", (r) => {
      if (r.url().endsWith("/ipc/gui_move_layer")) most = Math.max(most, ++inFlight);
    });
    const done = (r) => {
      if (r.url().endsWith("/ipc/gui_move_layer")) inFlight -= 1;
    };
    page.on("requestfinished", done);
    page.on("requestfailed", done);
    commands.length = 0;
    await page.keyboard.down("Alt");
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 25; i++) await page.mouse.move(x + i * 2, y);
    await page.mouse.up();
    await page.keyboard.up("Alt");
    await until("the save", async () => commands.some((c) => c.command === "save_project"));
    await new Promise((r) => setTimeout(r, 400));
    const moves = commands.filter((c) => c.command === "gui_move_layer");
    assert.ok(moves.length >= 1);
    assert.ok(most <= 1, `${most} moves in flight at once`);
    const saves = commands.filter((c) => c.command === "save_project");
    assert.equal(saves.length, 1);
    const saved = JSON.parse(saves[0].args.json).gui.layers.at(-1);
    assert.deepEqual([saved.x, saved.y], [rect.x + 50, rect.y]);
  });
});

describe("the font picker", () => {
  it("shows each family in its own typeface from the studio's font service, and says when a file is missing", async () => {
    await page.evaluate(() => {
      window.__violations = [];
      document.addEventListener("securitypolicyviolation", (event) =>
        window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`),
      );
    });
    await page.keyboard.press("Escape");
    await page.click('[data-kind="text"]');
    await page.waitForSelector(".font-field");
    await page.click(".font-field");
    await page.waitForSelector('.font-row:has-text("Gone Sans")');
    await until("the row's own face", () =>
      page.evaluate(() =>
        [...document.fonts].some(
          (face) => face.family.replaceAll('"', "") === "Open Sans" && face.status === "loaded",
        ),
      ),
    );
    // Default, Open Sans, Gone Sans: the last one's file answers 404.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.waitForSelector('.font-message:has-text("This font could not be downloaded.")');
    assert.doesNotMatch(await page.textContent(".font-message"), /curl|connection/);
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    if (process.env.ORVANE_SCREENSHOTS)
      await page.screenshot({ path: path.join(process.env.ORVANE_SCREENSHOTS, "look-fonts.png") });
    await page.keyboard.press("Escape");
  });

  it("keeps a catalogue family as a file in assets/fonts", async () => {
    await page.click(".font-field");
    await page.waitForSelector('.font-row:has-text("Open Sans")');
    await page.click('.font-row:has-text("Open Sans")');
    await until("the kept font in the file", async () => {
      const fonts = projectFile().gui.fonts ?? {};
      return Object.keys(fonts).length === 1;
    });
    const [[name, file]] = Object.entries(projectFile().gui.fonts);
    assert.match(file, /^assets\/fonts\//);
    assert.ok(fs.statSync(path.join(dir, file)).size > 1000);
    assert.equal(projectFile().gui.layers.at(-1).font, name);
    if (process.env.ORVANE_SCREENSHOTS)
      await page.screenshot({ path: path.join(process.env.ORVANE_SCREENSHOTS, "look-text.png") });
  });
});

describe("paths from the project", () => {
  it("reads no picture outside the project folder", async () => {
    fs.writeFileSync(path.resolve(dir, "../../x.png"), solidPng(40, 40, [255, 0, 0]));
    fs.copyFileSync(path.resolve(dir, "../../x.png"), path.join(dir, "inside.png"));
    assert.deepEqual(await call("asset_size", { dir, rel: "inside.png" }), [40, 40]);
    assert.equal(await call("asset_size", { dir, rel: "../../x.png" }), null);
    assert.equal(await call("asset_size", { dir, rel: path.resolve(dir, "../../x.png") }), null);

    await page.click(".back");
    const project = projectFile();
    project.gui.layers = [
      { type: "rect", x: 0, y: 0, w: 600, h: 400, fill: "#000000" },
      { type: "image", src: "../../x.png", x: 200, y: 0, w: 100, h: 100 },
    ];
    project.gui.size = [600, 400];
    fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project, null, 2));
    await openProject();
    await page.waitForSelector(".look-error");
    assert.match(await page.textContent(".look-error"), /outside the project folder/);
    await designWidth();
    const [r] = await pixelAt(250, 50);
    assert.notEqual(r, 255, "the picture outside the project is not drawn");
  });
});

describe("a long layer list", () => {
  it("draws the rows in view, follows the scroll, the arrow keys and a selection on the stage", async () => {
    await page.click(".back");
    const project = projectFile();
    project.gui = {
      size: [1200, 800],
      layers: spreadRects(500),
    };
    fs.writeFileSync(path.join(dir, "project.json"), JSON.stringify(project, null, 2));
    await openProject();
    await page.waitForSelector(".layer-row");
    /** The titles of the rows drawn, and of those wholly in view of the column. */
    const rows = () =>
      page.evaluate(() => {
        const column = document.querySelector(".look-left").getBoundingClientRect();
        const all = [...document.querySelectorAll(".layer-row")];
        const inView = all.filter((r) => {
          const box = r.getBoundingClientRect();
          // Scrolled to fractions of a pixel, a row in view may cross an edge by less than one.
          return box.top > column.top - 1 && box.bottom < column.bottom + 1;
        });
        const title = (r) => r.querySelector(".layer-title").textContent;
        return { drawn: all.length, inView: inView.map(title) };
      });
    assert.ok((await rows()).drawn < 80, `${(await rows()).drawn} rows drawn`);
    // Below the add buttons: the list's top scrolled into view.
    await page.evaluate(() => document.querySelector(".layer-list").scrollIntoView());
    await until("rows in view", async () => (await rows()).inView.length > 5);
    const first = await rows();
    assert.ok(first.drawn < 80, `${first.drawn} rows drawn`);
    assert.ok(first.inView.length > 5, `${first.inView.length} rows in view`);
    assert.equal(first.inView[0], "Layer 499");
    // The column scrolls over all 500 rows: at its end the bottom layer is in view.
    await page.evaluate(() => {
      const column = document.querySelector(".look-left");
      column.scrollTop = column.scrollHeight;
    });
    await until("the last row in view", async () => (await rows()).inView.includes("Layer 0"));
    assert.ok((await rows()).drawn < 80);
    // Down from the top with the arrow keys, past the rows first drawn.
    await page.evaluate(() => (document.querySelector(".look-left").scrollTop = 0));
    await page.focus('.layer-row[data-path="$.gui.layers[499]"]');
    for (let i = 0; i < 60; i++) await page.keyboard.press("ArrowDown");
    await until("the focus on the 61st row, in view", async () => {
      const focused = await page.evaluate(
        () => document.activeElement?.querySelector(".layer-title")?.textContent,
      );
      return focused === "Layer 439" && (await rows()).inView.includes("Layer 439");
    });
    await page.keyboard.press("Enter");
    await page.waitForSelector('.layer-row.selected[data-path="$.gui.layers[439]"]');
    // A click on the stage selects the topmost layer there and shows its row.
    await page.evaluate(() => (document.querySelector(".look-left").scrollTop = 0));
    await designWidth();
    const [x, y] = await screenPoint(37 * 20 + 20, 53 * 20 - 740 + 15);
    await page.mouse.click(x, y);
    await until(
      "the row of Layer 20 selected and in view",
      async () =>
        (await rows()).inView.includes("Layer 20") &&
        (await page.locator('.layer-row.selected[data-path="$.gui.layers[20]"]').count()) === 1,
    );
    if (process.env.ORVANE_SCREENSHOTS)
      await page.screenshot({
        path: path.join(process.env.ORVANE_SCREENSHOTS, "look-500.png"),
      });
  });
});
