// BackendApi: one wrapper per back-end command, the only code of the page
// that names a command or builds its arguments. Wrappers add nothing: no
// retries, no time-outs, no caching, no conversion of answers; a failure
// reaches the caller as the back end's text.
import { errorText, type Shell, type ShellEvent, type Unlisten } from "./shell";

export interface AppInfo {
  device: string;
  sampleRate: number;
  audioError: string | null;
  loops: string[];
  phrases: string[];
  projectsDir: string;
}

export interface AccountStatus {
  signedIn: boolean;
  email: string | null;
  offline: boolean;
  packsError: string | null;
}

export interface TransportChange {
  play?: boolean;
  bypass?: boolean;
  volume?: number;
  tempo?: number;
  sidechain?: boolean;
}

export interface SignupDetails {
  [key: string]: unknown;
}

/** Raw bytes, as "gui_frame" and "project_thumbnail" answer them. */
export type Bytes = ArrayBuffer;

export class BackendApi {
  constructor(private readonly shell: Shell) {}

  private async call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    try {
      return (await this.shell.invoke(command, args)) as T;
    } catch (error) {
      throw errorText(error);
    }
  }

  appInfo = () => this.call<AppInfo>("app_info");
  systemLanguage = () => this.call<string>("system_language");
  setLanguage = (lang: string) => this.call<null>("set_language", { lang });
  openLink = (url: string) => this.call<null>("open_link", { url });
  showFolder = (path: string) => this.call<null>("show_folder", { path });
  cacheSize = () => this.call<number>("cache_size");
  clearCache = () => this.call<null>("clear_cache");
  audioDevices = () => this.call<{ default: string | null; devices: string[] }>("audio_devices");
  setAudioDevice = (name: string | null) => this.call<string>("set_audio_device", { name });
  midiInputs = () => this.call<string[]>("midi_inputs");
  /** Sends exactly the fields the caller gives. */
  transport = (change: TransportChange) =>
    this.call<null>("transport", { ...change } as Record<string, unknown>);
  selectLoop = (id: string) => this.call<null>("select_loop", { id });
  selectPhrase = (id: string | null) => this.call<null>("select_phrase", { id });
  loadAudioFile = (path: string) => this.call<string>("load_audio_file", { path });
  playNote = (kind: number, key: number, value: number) =>
    this.call<null>("play_note", { kind, key, value });
  meters = (names: string[]) => this.call<unknown>("meters", { names });
  modules = () => this.call<unknown[]>("modules");
  setParam = (id: string, value: number) => this.call<null>("set_param", { id, value });
  setNodeParam = (node: string, param: string, value: unknown) =>
    this.call<boolean>("set_node_param", { node, param, value });
  getParams = (ids: string[]) => this.call<Record<string, number>>("get_params", { ids });
  dspCheck = (code: string) => this.call<string | null>("dsp_check", { code });
  listProjects = () => this.call<unknown[]>("list_projects");
  listTemplates = () => this.call<unknown[]>("list_templates");
  createProject = (template: string, name: string, vendor: string) =>
    this.call<string>("create_project", { template, name, vendor });
  deleteProject = (dir: string) => this.call<null>("delete_project", { dir });
  openProject = (dir: string) =>
    this.call<{ json: string; error: string | null }>("open_project", { dir });
  updateProject = (dir: string, json: string) =>
    this.call<string | null>("update_project", { dir, json });
  saveProject = (dir: string, json: string) => this.call<null>("save_project", { dir, json });
  importAsset = (dir: string, source: string) => this.call<string>("import_asset", { dir, source });
  importSample = (dir: string, source: string) =>
    this.call<{ file: string; root: number; name: string }>("import_sample", {
      dir,
      source,
    });
  assetSize = (dir: string, rel: string) =>
    this.call<[number, number] | null>("asset_size", { dir, rel });
  projectThumbnail = (dir: string, width: number) =>
    this.call<Bytes>("project_thumbnail", { dir, width });
  guiLoad = (dir: string, json: string) => this.call<unknown>("gui_load", { dir, json });
  guiFrame = (w: number, h: number, force: boolean) =>
    this.call<Bytes>("gui_frame", { w, h, force });
  /** What changed since the frame with serial `since` (0: none), as a patch. */
  guiFrameSince = (w: number, h: number, force: boolean, since: number) =>
    this.call<Bytes>("gui_frame", { w, h, force, since });
  guiMouse = (kind: number, x: number, y: number, mods: number, clicks: number, delta: number) =>
    this.call<unknown>("gui_mouse", { kind, x, y, mods, clicks, delta });
  guiPresetLoad = (index: number) => this.call<null>("gui_preset_load", { index });
  guiMoveLayer = (path: string, x: number, y: number) =>
    this.call<unknown>("gui_move_layer", { path, x, y });
  guiBoxes = () => this.call<unknown>("gui_boxes");
  guiDefaultLayout = (dir: string, json: string) =>
    this.call<unknown>("gui_default_layout", { dir, json });
  guiControlCell = (dir: string, json: string, id: string) =>
    this.call<unknown>("gui_control_cell", { dir, json, id });
  fontService = () => this.call<string>("font_service");
  googleFonts = () => this.call<unknown[]>("google_fonts");
  googleFontPreview = (family: string, variant: string) =>
    this.call<{ name: string; path: string }>("google_font_preview", {
      family,
      variant,
    });
  googleFontInstall = (dir: string, family: string, variant: string) =>
    this.call<{ name: string; path: string }>("google_font_install", {
      dir,
      family,
      variant,
    });
  installStatus = (dir: string) => this.call<unknown>("install_status", { dir });
  installPlugin = (dir: string, formats: string[], live: boolean) =>
    this.call<unknown>("install_plugin", { dir, formats, live });
  uninstallPlugin = (dir: string) => this.call<unknown>("uninstall_plugin", { dir });
  setLiveLink = (dir: string, on: boolean) => this.call<unknown>("set_live_link", { dir, on });
  setDawFollow = (on: boolean) => this.call<null>("set_daw_follow", { on });
  exportWindows = (dir: string, dest: string) => this.call<string>("export_windows", { dir, dest });
  exportMac = (dir: string, dest: string) => this.call<string>("export_mac", { dir, dest });
  newsList = (lang: string) => this.call<unknown>("news_list", { lang });
  updateCheck = () => this.call<unknown>("update_check");
  updateInstall = () => this.call<unknown>("update_install");
  accountStatus = (refresh: boolean) => this.call<AccountStatus>("account_status", { refresh });
  accountCheck = (email: string) => this.call<unknown>("account_check", { email });
  accountStart = (email: string, lang: string, signup: SignupDetails | null = null) =>
    this.call<unknown>("account_start", { email, lang, signup });
  accountVerify = (email: string, code: string) =>
    this.call<AccountStatus>("account_verify", { email, code });
  accountLogout = () => this.call<AccountStatus>("account_logout");
  accountDetails = () => this.call<unknown>("account_details");
  accountSetNewsletter = (on: boolean) => this.call<unknown>("account_set_newsletter", { on });
  accountDelete = () => this.call<unknown>("account_delete");
  /** Answers the window's "close-requested" once the page has saved. */
  closeReady = () => this.call<null>("close_ready");
}

/**
 * Subscribes to `event` and returns at once the function that ends the
 * subscription: called before the shell has confirmed it, it ends it as soon
 * as the confirmation arrives. Screens call it when they go away.
 */
export function subscribe<T>(
  shell: Shell,
  event: string,
  handler: (event: ShellEvent<T>) => void,
): Unlisten {
  let ended = false;
  let unlisten: Unlisten | null = null;
  shell
    .listen<T>(event, (e) => {
      if (!ended) handler(e);
    })
    .then(
      (stop) => {
        if (ended) stop();
        else unlisten = stop;
      },
      (error: unknown) => console.error(`cannot listen to ${event}:`, errorText(error)),
    );
  return () => {
    if (ended) return;
    ended = true;
    if (unlisten) unlisten();
  };
}
