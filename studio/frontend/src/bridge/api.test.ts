import { describe, expect, it } from "vitest";
import { BackendApi, subscribe } from "./api";
import { FakeShell } from "./shell";

type Row = [wrapper: keyof BackendApi, command: string, args: unknown[], keys: string[]];

// Every wrapper: the command it sends and its argument keys in parameter order.
const WRAPPERS: Row[] = [
  ["appInfo", "app_info", [], []],
  ["systemLanguage", "system_language", [], []],
  ["setLanguage", "set_language", ["de"], ["lang"]],
  ["openLink", "open_link", ["https://a/"], ["url"]],
  ["showFolder", "show_folder", ["/p"], ["path"]],
  ["cacheSize", "cache_size", [], []],
  ["clearCache", "clear_cache", [], []],
  ["audioDevices", "audio_devices", [], []],
  ["setAudioDevice", "set_audio_device", ["Out"], ["name"]],
  ["midiInputs", "midi_inputs", [], []],
  ["transport", "transport", [{ play: true, tempo: 120 }], ["play", "tempo"]],
  ["selectLoop", "select_loop", ["mix"], ["id"]],
  ["selectPhrase", "select_phrase", [null], ["id"]],
  ["loadAudioFile", "load_audio_file", ["/a.wav"], ["path"]],
  ["playNote", "play_note", [0, 60, 1], ["kind", "key", "value"]],
  ["meters", "meters", [["out"]], ["names"]],
  ["modules", "modules", [], []],
  ["closeReady", "close_ready", [], []],
  ["setParam", "set_param", ["cutoff", 0.5], ["id", "value"]],
  ["setNodeParam", "set_node_param", ["n", "p", 1], ["node", "param", "value"]],
  ["getParams", "get_params", [["a"]], ["ids"]],
  ["dspCheck", "dsp_check", ["x"], ["code"]],
  ["listProjects", "list_projects", [], []],
  ["listTemplates", "list_templates", [], []],
  ["createProject", "create_project", ["fx", "N", "V"], ["template", "name", "vendor"]],
  ["deleteProject", "delete_project", ["/d"], ["dir"]],
  ["openProject", "open_project", ["/d"], ["dir"]],
  ["updateProject", "update_project", ["/d", "{}"], ["dir", "json"]],
  ["saveProject", "save_project", ["/d", "{}"], ["dir", "json"]],
  ["importAsset", "import_asset", ["/d", "/s.png"], ["dir", "source"]],
  ["importSample", "import_sample", ["/d", "/s.wav"], ["dir", "source"]],
  ["assetSize", "asset_size", ["/d", "assets/a.png"], ["dir", "rel"]],
  ["projectThumbnail", "project_thumbnail", ["/d", 320], ["dir", "width"]],
  ["guiLoad", "gui_load", ["/d", "{}"], ["dir", "json"]],
  ["guiFrame", "gui_frame", [10, 20, true], ["w", "h", "force"]],
  ["guiFrameSince", "gui_frame", [10, 20, false, 7], ["w", "h", "force", "since"]],
  ["guiMouse", "gui_mouse", [0, 1, 2, 0, 1, 0], ["kind", "x", "y", "mods", "clicks", "delta"]],
  ["guiPresetLoad", "gui_preset_load", [2], ["index"]],
  ["guiMoveLayer", "gui_move_layer", ["0.1", 3, 4], ["path", "x", "y"]],
  ["guiBoxes", "gui_boxes", [], []],
  ["guiDefaultLayout", "gui_default_layout", ["/d", "{}"], ["dir", "json"]],
  ["guiControlCell", "gui_control_cell", ["/d", "{}", "gain"], ["dir", "json", "id"]],
  ["fontService", "font_service", [], []],
  ["googleFonts", "google_fonts", [], []],
  ["googleFontPreview", "google_font_preview", ["Inter", "700"], ["family", "variant"]],
  [
    "googleFontInstall",
    "google_font_install",
    ["/d", "Inter", "700"],
    ["dir", "family", "variant"],
  ],
  ["installStatus", "install_status", ["/d"], ["dir"]],
  ["installPlugin", "install_plugin", ["/d", ["clap"], true], ["dir", "formats", "live"]],
  ["uninstallPlugin", "uninstall_plugin", ["/d"], ["dir"]],
  ["setLiveLink", "set_live_link", ["/d", false], ["dir", "on"]],
  ["setDawFollow", "set_daw_follow", [true], ["on"]],
  ["exportWindows", "export_windows", ["/d", "/o.zip"], ["dir", "dest"]],
  ["exportMac", "export_mac", ["/d", "/o.zip"], ["dir", "dest"]],
  ["newsList", "news_list", ["en"], ["lang"]],
  ["updateCheck", "update_check", [], []],
  ["updateInstall", "update_install", [], []],
  ["accountStatus", "account_status", [true], ["refresh"]],
  ["accountCheck", "account_check", ["a@b.c"], ["email"]],
  ["accountStart", "account_start", ["a@b.c", "en", { name: "A" }], ["email", "lang", "signup"]],
  ["accountVerify", "account_verify", ["a@b.c", "123456"], ["email", "code"]],
  ["accountLogout", "account_logout", [], []],
  ["accountDetails", "account_details", [], []],
  ["accountSetNewsletter", "account_set_newsletter", [false], ["on"]],
  ["accountDelete", "account_delete", [], []],
];

function setup() {
  const shell = new FakeShell();
  return { shell, api: new BackendApi(shell) };
}

describe("BackendApi", () => {
  it("has a row in the table for every wrapper", () => {
    const { api } = setup();
    const wrappers = Object.keys(api).filter((k) => typeof (api as never)[k] === "function");
    expect(new Set(wrappers)).toEqual(new Set(WRAPPERS.map(([w]) => w)));
  });

  it.each(WRAPPERS)(
    "%s sends %s with its arguments in order",
    async (wrapper, command, args, keys) => {
      const { shell, api } = setup();
      shell.script.set(command, () => "answer");
      const fn = api[wrapper] as (...a: unknown[]) => Promise<unknown>;
      await expect(fn(...args)).resolves.toBe("answer");
      expect(shell.calls).toHaveLength(1);
      expect(shell.calls[0]!.command).toBe(command);
      expect(Object.keys(shell.calls[0]!.args)).toEqual(keys);
      if (wrapper !== "transport") expect(Object.values(shell.calls[0]!.args)).toEqual(args);
    },
  );

  it("transport sends only the fields the caller gave", async () => {
    const { shell, api } = setup();
    shell.script.set("transport", () => null);
    await api.transport({ play: false });
    expect(shell.calls[0]!.args).toStrictEqual({ play: false });
  });

  it("accountStart sends signup as null when the caller passes none", async () => {
    const { shell, api } = setup();
    shell.script.set("account_start", () => null);
    await api.accountStart("a@b.c", "en");
    expect(shell.calls[0]!.args).toStrictEqual({
      email: "a@b.c",
      lang: "en",
      signup: null,
    });
    expect(Object.hasOwn(shell.calls[0]!.args, "signup")).toBe(true);
  });

  it.each([
    ["guiFrame", "gui_frame", [2, 1, false]],
    ["projectThumbnail", "project_thumbnail", ["/d", 64]],
  ] as const)("%s resolves to the bytes unchanged", async (wrapper, command, args) => {
    const { shell, api } = setup();
    const bytes = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]).buffer;
    shell.script.set(command, () => bytes);
    const fn = api[wrapper] as (...a: unknown[]) => Promise<ArrayBuffer>;
    const answer = await fn(...args);
    expect(answer).toBe(bytes);
    expect(new Uint8Array(answer)).toEqual(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]));
  });

  it.each([
    ["a thrown text", () => Promise.reject("unknown template 'x'"), "unknown template 'x'"],
    ["an Error", () => Promise.reject(new Error("audio unavailable")), "audio unavailable"],
    ["text with markup", () => Promise.reject("  <b>x</b>: y\n"), "  <b>x</b>: y\n"],
  ])("a failure (%s) reaches the caller as the back end's text", async (_name, fail, text) => {
    const { shell, api } = setup();
    shell.script.set("create_project", fail);
    await expect(api.createProject("x", "", "")).rejects.toBe(text);
  });

  it("a command the back end lacks fails with its text", async () => {
    const { api } = setup();
    await expect(api.googleFonts()).rejects.toBe("Command google_fonts not found");
  });
});

describe("subscribe", () => {
  it("delivers events until it is ended", async () => {
    const shell = new FakeShell();
    const seen: unknown[] = [];
    const stop = subscribe(shell, "mac-export", (e) => seen.push(e.payload));
    await Promise.resolve();
    shell.emit("mac-export", {
      stage: "upload",
      done: 1,
      total: 3,
      position: 0,
    });
    shell.emit("update-progress", { done: 1, total: 2 });
    stop();
    shell.emit("mac-export", { stage: "late" });
    expect(seen).toEqual([{ stage: "upload", done: 1, total: 3, position: 0 }]);
    expect(shell.unlistened).toBe(1);
  });

  it("ended before the shell confirms it, it ends once the confirmation arrives", async () => {
    const shell = new FakeShell();
    shell.holdListens = true;
    const seen: unknown[] = [];
    const stop = subscribe(shell, "open-settings", (e) => seen.push(e.payload));
    stop();
    stop();
    expect(shell.unlistened).toBe(0);
    shell.confirmListens();
    await new Promise((r) => setTimeout(r, 0));
    expect(shell.unlistened).toBe(1);
    shell.emit("open-settings", null);
    expect(seen).toEqual([]);
  });
});
