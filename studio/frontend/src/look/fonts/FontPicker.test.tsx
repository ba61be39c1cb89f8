import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { lookTab } from "../testing";
import { fontCatalogueCache, fontServiceCache } from "./FontPicker";
import {
  familyOfFont,
  fontRows,
  rowOfValue,
  styleSheetUrl,
  variantFor,
  variantLabel,
} from "./fontModel";

const FAMILIES = [
  ...Array.from({ length: 12 }, (_, i) => ({
    family: `Family ${i}`,
    category: i % 2 ? "Serif" : "Sans Serif",
    variants: ["400", "700"],
    popularity: i,
  })),
  { family: "Heavy", category: "Display", variants: ["700", "900i"], popularity: 99 },
];

const PROJECT = {
  product: { name: "Fonts" },
  parameters: [],
  gui: {
    fonts: { Title: "assets/fonts/Title.ttf" },
    layers: [{ type: "text", text: "Hi", font: "Title", w: 100, h: 30 }],
  },
};

beforeEach(() => {
  fontCatalogueCache.families = null;
  fontServiceCache.base = null;
});
afterEach(cleanup);

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

async function picker() {
  const look = await lookTab(PROJECT);
  const previews: { family: string; variant: string }[] = [];
  const held = new Map<string, () => void>();
  look.shell.script.set("google_fonts", () => FAMILIES);
  look.shell.script.set("font_service", () => "http://127.0.0.1:9");
  look.shell.script.set("google_font_preview", (args) => {
    const family = String(args.family);
    const variant = String(args.variant);
    previews.push({ family, variant });
    const answer = { name: `${family} ${variant}`, path: `/cache/${family}-${variant}.ttf` };
    if (family !== "Family 0" || held.has("released")) return answer;
    return new Promise((resolve) => held.set(family, () => resolve(answer)));
  });
  look.shell.script.set("google_font_install", (args) => ({
    name: `${String(args.family)} ${String(args.variant)}`,
    path: `assets/fonts/${String(args.family).replace(" ", "")}-${String(args.variant)}.ttf`,
  }));
  act(() => look.store.getState().selectLayer("$.gui.layers[0]"));
  await act(async () => fireEvent.click(await screen.findByText(/^Title/)));
  await settle();
  const popup = document.querySelector(".font-popup") as HTMLElement;
  const key = async (k: string) => {
    fireEvent.keyDown(popup, { key: k });
    await settle();
  };
  const layer = () => look.gui().layers[0];
  const lastLoad = () => look.loads[look.loads.length - 1];
  return { look, previews, held, popup, key, layer, lastLoad };
}

describe("the font picker", { timeout: 20000 }, () => {
  it("loads each row's own letters from the back end's font service", async () => {
    await picker();
    const sheets = [...document.head.querySelectorAll('link[rel="stylesheet"]')].map(
      (link) => (link as HTMLLinkElement).href,
    );
    expect(sheets).toContain(
      "http://127.0.0.1:9/css2?family=Family+0&text=Family%200&display=swap",
    );
    expect(sheets.every((href) => href.startsWith("http://127.0.0.1:9/"))).toBe(true);
  });

  it("previews ten families on the renderer only; Escape leaves the project as it was", async () => {
    const p = await picker();
    expect(p.popup.querySelector('[aria-selected="true"]')?.textContent).toContain("Title");
    const past = p.look.store.getState().past.length;
    p.held.set("released", () => undefined);
    for (let i = 0; i < 10; i++) await p.key("ArrowDown");
    expect(p.previews).toHaveLength(10);
    // The renderer draws the previewed family; the stored project is untouched.
    expect(p.lastLoad()?.gui.fonts["Family 9 400"]).toBe("/cache/Family 9-400.ttf");
    expect(p.lastLoad()?.gui.layers[0].font).toBe("Family 9 400");
    expect(p.look.gui().fonts).toEqual({ Title: "assets/fonts/Title.ttf" });
    await p.key("Escape");
    expect(document.querySelector(".font-popup")).toBeNull();
    expect(p.look.gui().fonts).toEqual({ Title: "assets/fonts/Title.ttf" });
    expect(p.layer().font).toBe("Title");
    expect(p.look.store.getState().past.length).toBe(past);
    expect(p.lastLoad()?.gui.fonts).toEqual({ Title: "assets/fonts/Title.ttf" });
    await act(async () => new Promise((r) => setTimeout(r, 300)));
    const saved = p.look.shell.calls.filter((c) => c.command === "save_project");
    expect(saved.every((c) => !String(c.args.json).includes("/cache/"))).toBe(true);
  });

  it("keeps a family as one new entry under assets/fonts, in one undo step", async () => {
    const p = await picker();
    p.held.set("released", () => undefined);
    const past = p.look.store.getState().past.length;
    await p.key("ArrowDown");
    await p.key("ArrowDown");
    await p.key("Enter");
    await settle();
    expect(p.look.gui().fonts).toEqual({
      Title: "assets/fonts/Title.ttf",
      "Family 1 400": "assets/fonts/Family1-400.ttf",
    });
    expect(p.layer().font).toBe("Family 1 400");
    expect(p.look.store.getState().past.length).toBe(past + 1);
    expect(JSON.stringify(p.look.gui())).not.toContain("/cache/");
  });

  it("writes no preview into the file when the project closes mid-browse", async () => {
    const p = await picker();
    p.held.set("released", () => undefined);
    for (let i = 0; i < 3; i++) await p.key("ArrowDown");
    act(() =>
      p.look.store.getState().edit((d) => void (d.product.name = "Renamed"), { live: true }),
    );
    act(() => p.look.store.getState().close());
    await settle();
    const saved = p.look.shell.calls.filter((c) => c.command === "save_project");
    expect(saved).toHaveLength(1);
    const json = JSON.parse(String(saved[0]?.args.json));
    expect(json.gui.fonts).toEqual({ Title: "assets/fonts/Title.ttf" });
    expect(json.gui.layers[0].font).toBe("Title");
  });

  it("drops a late answer to an earlier preview", async () => {
    const p = await picker();
    await p.key("ArrowDown"); // from the project's Title to Family 0, held
    await p.key("ArrowDown"); // Family 1 answers at once
    expect(p.lastLoad()?.gui.layers[0].font).toBe("Family 1 400");
    await act(async () => p.held.get("Family 0")?.());
    await settle();
    expect(p.lastLoad()?.gui.layers[0].font).toBe("Family 1 400");
    expect(p.lastLoad()?.gui.fonts).not.toHaveProperty("Family 0 400");
  });

  it("hides the Default and project rows while searching", async () => {
    const p = await picker();
    const labels = () => [...p.popup.querySelectorAll(".font-row")].map((r) => r.textContent);
    expect(labels().slice(0, 2)).toEqual(["Default", "TitleProject"]);
    fireEvent.change(p.popup.querySelector("input") as HTMLElement, { target: { value: "heav" } });
    expect(labels()).toEqual(["HeavyDisplay"]);
    fireEvent.change(p.popup.querySelector("input") as HTMLElement, { target: { value: "" } });
    expect(labels()[0]).toBe("Default");
  });
});

describe("font rules", () => {
  const heavy = FAMILIES.at(-1) as (typeof FAMILIES)[number];
  it("previews a family without the variant or 400 with its first", () => {
    expect(variantFor(heavy, "400")).toBe("700");
    expect(variantFor(heavy, "900i")).toBe("900i");
    expect(variantFor(FAMILIES[0] as (typeof FAMILIES)[number], "300")).toBe("400");
  });

  it("finds the row of a catalogue font named with its weight", () => {
    const rows = fontRows(FAMILIES, ["Title"], "", null);
    expect(rows[rowOfValue(rows, "Heavy 900 italic")]).toMatchObject({
      family: { family: "Heavy" },
    });
    expect(rowOfValue(rows, "Title")).toBe(1);
    expect(rowOfValue(rows, null)).toBe(0);
    expect(familyOfFont("Open Sans 700 italic")).toBe("Open Sans");
  });

  it("names variants and asks for a family's own letters", () => {
    expect(variantLabel("700i")).toBe("Bold italic");
    expect(variantLabel("450")).toBe("450");
    expect(styleSheetUrl("Open Sans", "https://f.example")).toBe(
      "https://f.example/css2?family=Open+Sans&text=Open%20Sans&display=swap",
    );
  });

  it("filters by category", () => {
    const rows = fontRows(FAMILIES, ["Title"], "", "Display");
    expect(rows).toHaveLength(1);
  });
});
