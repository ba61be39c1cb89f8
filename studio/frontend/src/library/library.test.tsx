import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShell } from "../bridge/shell";
import { renderScreen } from "../frame/testing";
import { chooseLanguage } from "../i18n/language";
import { answerBasics } from "../store/testing";
import { countLine, heroOf, sortTemplates, type ProjectEntry, type TemplateEntry } from "./entries";
import { LibraryScreen } from "./LibraryScreen";
import { cachedPicture, keepPicture, resetPictures } from "./thumbnails";

const template = (id: string, instrument: boolean, name = id): TemplateEntry => ({
  id,
  name,
  description: `${name} text`,
  instrument,
});
const TEMPLATES = [
  template("blank", false, "Empty"),
  template("analog", true, "Analog synth"),
  template("drive", false, "Warm Drive"),
  template("sampler", true, "Sampler"),
  template("glue", false, "Glue"),
];
const project = (dir: string, modified: number, name = dir): ProjectEntry => ({
  dir: `/p/${dir}`,
  name,
  description: "",
  modified,
});

let made: string[] = [];
let released: string[] = [];

async function library(projects: ProjectEntry[], script: (shell: FakeShell) => void = () => {}) {
  const shell = new FakeShell();
  answerBasics(shell, { product: { name: "New" }, graph: { nodes: [], connections: [] } });
  let list = projects;
  shell.script.set("list_projects", () => list);
  shell.script.set("list_templates", () => TEMPLATES);
  shell.script.set("news_list", () => ({ items: [] }));
  shell.script.set("project_thumbnail", () => new Uint8Array([137, 80, 78, 71]).buffer);
  shell.script.set("delete_project", (args) => {
    list = list.filter((p) => p.dir !== args.dir);
    return null;
  });
  shell.script.set("create_project", (args) => `/p/${String(args.name)}`);
  script(shell);
  const { store, sent } = await renderScreen(shell, <LibraryScreen />);
  return { shell, store, sent };
}

const settle = () => act(async () => undefined);
const click = async (element: Element) => {
  fireEvent.click(element);
  await settle();
};

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
  made = [];
  released = [];
  let n = 0;
  resetPictures({
    make: () => {
      const url = `blob:picture-${(n += 1)}`;
      made.push(url);
      return url;
    },
    release: (url) => released.push(url),
  });
});
afterEach(cleanup);

describe("library rules", () => {
  it("orders templates with an unknown id first and ties as answered", () => {
    const list = [
      template("sampler", true),
      template("mystery", false),
      template("drive", false, "first drive"),
      template("other", true),
      template("drive", false, "second drive"),
      template("blank", false),
    ];
    expect(sortTemplates(list).map((t) => `${t.id}:${t.name}`)).toEqual([
      "mystery:mystery",
      "other:other",
      "drive:first drive",
      "drive:second drive",
      "sampler:sampler",
      "blank:blank",
    ]);
  });

  it.each([
    [null, "\u00a0"],
    [0, "Create your own audio plugins and use them in any DAW."],
    [1, "One plugin, ready for any DAW."],
    [3, "3 plugins, ready for any DAW."],
  ])("says for %s projects: %j", (count, line) => {
    expect(countLine(count)).toBe(line);
  });

  it("takes the first of two equal `modified` as the hero", () => {
    expect(heroOf([project("a", 5), project("b", 9), project("c", 9)])?.dir).toBe("/p/b");
    expect(heroOf([])).toBeNull();
  });

  it("keeps one picture per folder and width, releasing the one it replaces", () => {
    const png = new ArrayBuffer(4);
    const first = keepPicture("/p/a", 560, 1, png);
    keepPicture("/p/a", 1100, 1, png);
    expect(cachedPicture("/p/a", 560, 1)).toBe(first);
    expect(cachedPicture("/p/a", 560, 2)).toBeNull();
    const second = keepPicture("/p/a", 560, 2, png);
    expect(released).toEqual([first]);
    expect(cachedPicture("/p/a", 560, 2)).toBe(second);
    expect(cachedPicture("/p/a", 1100, 1)).not.toBeNull();
  });
});

describe("library screen", () => {
  it("shows the start panel for no projects, and the hero alone for one", async () => {
    await library([]);
    expect(screen.getByText("Make your first plugin")).toBeTruthy();
    expect(document.querySelector(".hero")).toBeNull();
    cleanup();
    await library([project("solo", 3, "Solo")]);
    expect(document.querySelector(".hero h2")?.textContent).toBe("Solo");
    expect(screen.queryByText("All plugins")).toBeNull();
    expect(document.querySelector(".cards")).toBeNull();
    expect(document.querySelector(".hero-stage")?.className).toBe("hero-stage has-img");
  });

  it("asks each picture once per width while the project is unchanged", async () => {
    const projects = [project("a", 10), project("b", 20)];
    const { sent } = await library(projects);
    expect(document.querySelectorAll(".card")).toHaveLength(2);
    const asked = sent("project_thumbnail");
    expect(asked).toHaveLength(3);
    expect(asked).toContainEqual({ dir: "/p/b", width: 1100 });
    expect(asked).toContainEqual({ dir: "/p/b", width: 560 });
    cleanup();
    const again = await library(projects);
    expect(again.sent("project_thumbnail")).toEqual([]);
    expect(document.querySelectorAll(".has-img img")).toHaveLength(3);
    cleanup();
    const saved = await library([project("a", 10), project("b", 21)]);
    expect(saved.sent("project_thumbnail")).toHaveLength(2);
  });

  it("shows the dial when a picture fails", async () => {
    await library([project("a", 1)], (shell) =>
      shell.script.set("project_thumbnail", () => {
        throw "no picture";
      }),
    );
    const frame = document.querySelector(".hero-stage");
    expect(frame?.className).toBe("hero-stage");
    expect(frame?.querySelector(".thumb-dial")).not.toBeNull();
    expect(frame?.querySelector("img")).toBeNull();
  });

  it("deletes after a yes, sends nothing after a no, and keeps the list when it fails", async () => {
    const { shell, sent } = await library([project("a", 1, "Alpha"), project("b", 2, "Beta")]);
    const deletes = () => document.querySelectorAll<HTMLElement>(".card .delete");
    shell.dialogAnswers.push(false);
    await click(deletes()[0] as HTMLElement);
    expect(shell.facilityCalls[0]?.args).toEqual({
      kind: "warning",
      message: "Move “Alpha” to the Trash?",
    });
    expect(sent("delete_project")).toEqual([]);
    expect(sent("open_project")).toEqual([]);

    shell.script.set("delete_project", () => {
      throw "not a project folder: /p/a";
    });
    shell.dialogAnswers.push(true);
    await click(deletes()[0] as HTMLElement);
    expect(document.querySelector(".library-error")?.textContent).toBe(
      "not a project folder: /p/a",
    );
    expect(sent("list_projects")).toHaveLength(1);
    expect(document.querySelectorAll(".card")).toHaveLength(2);

    shell.script.set("delete_project", () => null);
    shell.script.set("list_projects", () => [project("b", 2, "Beta")]);
    shell.dialogAnswers.push(true);
    await click(deletes()[0] as HTMLElement);
    expect(sent("delete_project").at(-1)).toEqual({ dir: "/p/a" });
    expect(sent("list_projects")).toHaveLength(2);
    expect(document.querySelector(".library-error")).toBeNull();
    expect(document.querySelectorAll(".card")).toHaveLength(0);
    expect(document.querySelector(".hero h2")?.textContent).toBe("Beta");
  });

  it.each([
    [
      "a failed open",
      () => Promise.reject("cannot read /p/a/project.json: Permission denied"),
      "cannot read /p/a/project.json: Permission denied",
    ],
    ["a project.json that is not JSON", () => ({ json: "{ not json", error: null }), /JSON/],
  ])("shows %s as one line and stays", async (_, answer, line) => {
    const { shell, store } = await library([project("a", 1, "Alpha")]);
    shell.script.set("open_project", answer);
    await click(document.querySelector(".hero") as HTMLElement);
    expect(document.querySelector(".library-error")?.textContent).toMatch(line);
    expect(store.getState().project).toBeNull();
  });
});

describe("new plug-in dialog", () => {
  const chosen = () => document.querySelector(".template.chosen strong")?.textContent;
  const name = () => document.querySelector(".plugin-name") as HTMLInputElement;
  const brand = () => document.querySelector(".plugin-brand") as HTMLInputElement;

  it("opens at the instrument templates from the empty library, the first one chosen", async () => {
    await library([]);
    await click(screen.getByText("An instrument"));
    expect(screen.getByText("New instrument")).toBeTruthy();
    expect([...document.querySelectorAll(".template strong")].map((e) => e.textContent)).toEqual([
      "Analog synth",
      "Sampler",
    ]);
    expect(chosen()).toBe("Analog synth");
    expect(name().placeholder).toBe("Analog synth");
  });

  it("creates with the template's name and vendor Me when both are left empty, then opens", async () => {
    const { sent, store } = await library([]);
    await click(screen.getByText("An effect"));
    expect(chosen()).toBe("Warm Drive");
    await click(screen.getByText("Create"));
    expect(sent("create_project")).toEqual([
      { template: "drive", name: "Warm Drive", vendor: "Me" },
    ]);
    expect(sent("open_project")).toEqual([{ dir: "/p/Warm Drive" }]);
    expect(store.getState().dir).toBe("/p/Warm Drive");
    expect(localStorage.getItem("orvane.vendor")).toBe("");
  });

  it("stores the brand as typed and sends it trimmed", async () => {
    localStorage.setItem("orvane.vendor", "Old");
    const { sent } = await library([project("a", 1)]);
    await click(screen.getByText("New plugin"));
    expect(document.activeElement?.textContent).toContain("Instrument");
    await click(screen.getByText("Effect"));
    expect(brand().value).toBe("Old");
    fireEvent.change(brand(), { target: { value: "  Ada Audio " } });
    fireEvent.change(name(), { target: { value: "  Fuzz  " } });
    await click(screen.getByText("Glue"));
    fireEvent.keyDown(name(), { key: "Enter" });
    await settle();
    expect(sent("create_project")).toEqual([
      { template: "glue", name: "Fuzz", vendor: "Ada Audio" },
    ]);
    expect(localStorage.getItem("orvane.vendor")).toBe("  Ada Audio ");
  });

  it("keeps the dialog and its inputs and shows the text when create_project fails", async () => {
    const { shell, sent } = await library([]);
    shell.script.set("create_project", () => {
      throw "cannot create /p/Fuzz: No space left on device";
    });
    await click(screen.getByText("An effect"));
    fireEvent.change(name(), { target: { value: "Fuzz" } });
    fireEvent.change(brand(), { target: { value: "Ada" } });
    await click(screen.getByText("Create"));
    expect(document.querySelector(".form-error")?.textContent).toBe(
      "cannot create /p/Fuzz: No space left on device",
    );
    expect(name().value).toBe("Fuzz");
    expect(brand().value).toBe("Ada");
    expect(chosen()).toBe("Warm Drive");
    expect((screen.getByText("Create") as HTMLButtonElement).disabled).toBe(false);
    expect(sent("open_project")).toEqual([]);
  });

  it("chooses the first template of a kind picked before the templates arrived", async () => {
    let answer: (list: unknown) => void = () => undefined;
    await library([project("a", 1)], (shell) =>
      shell.script.set("list_templates", () => new Promise((resolve) => (answer = resolve))),
    );
    await click(screen.getByText("New plugin"));
    await click(screen.getByText("Instrument"));
    expect((screen.getByText("Create") as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer(TEMPLATES));
    expect(chosen()).toBe("Analog synth");
    expect((screen.getByText("Create") as HTMLButtonElement).disabled).toBe(false);
  });

  it("cannot create without a template and closes from outside its box", async () => {
    const { shell, sent } = await library([]);
    shell.script.set("list_templates", () => {
      throw "no templates";
    });
    await click(screen.getByText("An instrument"));
    expect(document.querySelectorAll(".template")).toHaveLength(0);
    expect((screen.getByText("Create") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(name(), { key: "Enter" });
    await settle();
    expect(sent("create_project")).toEqual([]);
    await click(screen.getByText(/Back/));
    expect(screen.getByText("New plugin", { selector: "h2" })).toBeTruthy();
    fireEvent.mouseDown(document.querySelector(".modal-back") as HTMLElement);
    await settle();
    expect(document.querySelector(".new-plugin")).toBeNull();
  });
});
