// StudioStore: the page's one state store. Every change of the open project
// is an `edit`; the store keeps the history, repairs what the change broke and
// writes the project back 250 ms after the last change, reloading the preview
// engine only when a change was not already applied live.
import { freeze, produce, type Draft } from "immer";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { AccountStatus, AppInfo, BackendApi } from "../bridge/api";
import { removeKey, writeText } from "../bridge/storage";
import { activeLanguage, chooseLanguage, languageLoaded, loadLanguage } from "../i18n/language";
import { layoutDefault, pruneCableBends, pruneDanglingConnections } from "../model/graph";
import { pathIndices, slotOf, type Layer } from "../model/gui/paths";
import { tidyUp } from "../sound/graph/tidy";
import { pruneGuiReferences } from "../model/gui/repair";
import { migrateInstruments, migrateLogTargets } from "../model/migrate";
import { prunePresetValues } from "../model/presets";
import { controlsOf, isObject, nodesOf, type ModuleDescriptor, type Project } from "../model/types";
import { latestPerKey } from "./latest";
import { PREF, preferences } from "./preferences";

export type Tab = "sound" | "controls" | "presets" | "look" | "export";
export type SaveState = "saved" | "saving" | "error";

export const HISTORY_LIMIT = 200;
export const SAVE_DELAY_MS = 250;
export const COALESCE_MS = 1000;
/**
 * The least time between two values of one control sent to the engine: about
 * a frame of the meters and of the plug-ins' 30 ms timer, which follow the
 * studio no faster. The first value of a move goes at once.
 */
export const PARAM_SPACING_MS = 30;
/** The most columns of blocks side by side in a new project's first layout. */
const FIRST_VIEW_COLUMNS = 4;

export const signedOutStatus: AccountStatus = {
  signedIn: false,
  email: null,
  offline: true,
  packsError: null,
};

/** The repairs that run on every edit, each answering whether it changed anything. */
export const afterEditRepairs: readonly ((project: Project) => boolean)[] = [
  pruneDanglingConnections,
  pruneGuiReferences,
  pruneCableBends,
  prunePresetValues,
];

/**
 * Runs the repairs on a frozen version. Most edits break nothing, and a
 * repair that finds nothing to do reads the plain objects at no cost; one that
 * has work fails at its first write to the frozen tree (before changing
 * anything) and is run again on a draft.
 */
export function repairAfterEdit(project: Project): Project {
  let result = project;
  for (const repair of afterEditRepairs) {
    if (Object.isFrozen(result)) {
      try {
        repair(result);
        continue;
      } catch (error) {
        if (!(error instanceof TypeError)) throw error;
      }
    }
    result = produce(result, (draft) => {
      repair(draft);
    });
  }
  return result;
}

/** The repairs that bring a project of an earlier studio up to date when it opens. */
const openRepairs: readonly ((project: Project) => boolean)[] = [
  migrateInstruments,
  pruneGuiReferences,
  migrateLogTargets,
];

export interface EditOptions {
  coalesce?: string;
  live?: boolean;
  /** A control's value set in the same update (as `setParamValue`), for an edit that is also heard. */
  param?: { id: string; value: number };
}

export interface StudioFields {
  info: AppInfo | null;
  modules: ModuleDescriptor[];
  dir: string | null;
  project: Project | null;
  past: Project[];
  future: Project[];
  engineError: string | null;
  saveState: SaveState;
  tab: Tab;
  selectedNode: string | null;
  selectedControl: string | null;
  selectedLayer: string | null;
  paramValues: Record<string, number>;
  lang: string;
  settingsOpen: boolean;
  settingsAt: string | null;
  aboutOpen: boolean;
  account: AccountStatus | null;
  synthEditor: string | null;
  synthBuilder: { node: string | null } | null;
}

export interface StudioActions {
  boot(): Promise<void>;
  /**
   * Starts the boot before the frame is drawn (its commands go while the page
   * settles its language and draws); the frame's first boot takes its answer.
   */
  bootEarly(): void;
  loadAccount(refresh?: boolean): Promise<void>;
  setAccount(status: AccountStatus): void;
  setLanguage(choice: string): void;
  showSettings(open: boolean, section?: string | null): void;
  showAbout(open: boolean): void;
  openSynthEditor(node: string | null): void;
  openSynthBuilder(request: { node: string | null } | null): void;
  setTab(tab: Tab): void;
  selectNode(id: string | null): void;
  selectControl(id: string | null): void;
  selectLayer(path: string | null): void;
  setAudioDevice(name: string | null): Promise<void>;
  open(dir: string): Promise<void>;
  close(): void;
  edit(change: (project: Draft<Project>) => void, options?: EditOptions): void;
  undo(): void;
  redo(): void;
  saveNow(): Promise<void>;
  syncParams(): Promise<void>;
  setParamValue(id: string, value: number): void;
}

export type StudioState = StudioFields & StudioActions;
export type StudioStore = StoreApi<StudioState>;

export type StudioApi = Pick<
  BackendApi,
  | "appInfo"
  | "modules"
  | "accountStatus"
  | "setLanguage"
  | "setAudioDevice"
  | "openProject"
  | "updateProject"
  | "saveProject"
  | "transport"
  | "getParams"
  | "setParam"
>;

const ignore = () => undefined;

type Selections = Pick<
  StudioFields,
  "selectedNode" | "selectedControl" | "selectedLayer" | "synthEditor" | "synthBuilder"
>;

/** The layer at a path and the length of the list that holds it. */
function layerSlot(project: Project, path: string | null): [Layer, number] | undefined {
  if (!path || !isObject(project.gui)) return undefined;
  const slot = slotOf(project.gui, pathIndices(path));
  return slot && [slot[0][slot[1]] as Layer, slot[0].length];
}

/**
 * The selections that still hold when `restored` replaces `shown` (an undo or
 * a redo): a block or layer the restored project does not hold is let go, and
 * so is a layer path that now finds another layer (its list grew or shrank,
 * or another kind of layer stands there); a control that is gone gives way to
 * the first control.
 */
export function selectionsIn(
  restored: Project,
  shown: Project,
  state: Selections,
): Partial<Selections> {
  const blocks = new Set(nodesOf(restored).map((node) => node?.id));
  const block = (id: string | null) => (id !== null && blocks.has(id) ? id : null);
  const controls = controlsOf(restored);
  const control = controls.some((c) => c.id === state.selectedControl)
    ? state.selectedControl
    : (controls[0]?.id ?? null);
  const [now, before] = [
    layerSlot(restored, state.selectedLayer),
    layerSlot(shown, state.selectedLayer),
  ];
  const sameLayer =
    now !== undefined &&
    before !== undefined &&
    (now[0] === before[0] ||
      (now[1] === before[1] && now[0].type === before[0].type && now[0].id === before[0].id));
  const builder = state.synthBuilder;
  return {
    selectedNode: block(state.selectedNode),
    selectedControl: control,
    selectedLayer: sameLayer ? state.selectedLayer : null,
    synthEditor: block(state.synthEditor),
    synthBuilder: builder?.node && block(builder.node) === null ? null : builder,
  };
}

export function createStudioStore(api: StudioApi): StudioStore {
  // Page-level records beside the state.
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let reloadOnSave = false;
  let lastEdit = { key: "", at: 0 };
  let deviceRestored = false;
  // A boot started before the frame was drawn, until the frame's first boot takes it.
  let early: Promise<void> | null = null;

  let saving: Promise<void> | null = null;
  // A control's value on its way to the engine holds the next one back until it
  // is answered and the spacing has passed.
  const sendParam = latestPerKey((id, value: number) => api.setParam(id, value), PARAM_SPACING_MS);

  return createStore<StudioState>()((set, get) => {
    const cancelTimer = (): boolean => {
      if (saveTimer === null) return false;
      clearTimeout(saveTimer);
      saveTimer = null;
      return true;
    };

    const scheduleSave = (reload: boolean) => {
      reloadOnSave = reloadOnSave || reload;
      // An update of the store runs every subscriber's selector: none when nothing changes.
      if (get().saveState !== "saving") set({ saveState: "saving" });
      cancelTimer();
      saveTimer = setTimeout(() => {
        saveTimer = null;
        void runSave();
      }, SAVE_DELAY_MS);
    };

    // The studio's info, its modules and the account state, all asked at once:
    // the first screen waits for the three.
    const runBoot = async (): Promise<void> => {
      void get().loadAccount();
      const device = preferences.audioDevice();
      if (!deviceRestored && device !== null) {
        await api.setAudioDevice(device).catch(ignore);
      }
      deviceRestored = true;
      let info: AppInfo;
      let modules: unknown[];
      try {
        [info, modules] = await Promise.all([api.appInfo(), api.modules()]);
      } catch {
        return;
      }
      set({ info, modules: modules as ModuleDescriptor[] });
    };

    const runSave = (): Promise<void> => {
      const { dir, project } = get();
      if (dir === null || project === null) return Promise.resolve();
      const json = JSON.stringify(project, null, 2);
      const reload = reloadOnSave;
      reloadOnSave = false;
      const done = (async () => {
        try {
          if (reload) {
            const error = await api.updateProject(dir, json);
            set({ engineError: error, saveState: "saved" });
            void get().syncParams();
          } else {
            await api.saveProject(dir, json);
            set({ saveState: "saved" });
          }
        } catch (error) {
          // The engine still runs the graph of before: the next save must reload it.
          if (reload) reloadOnSave = true;
          set({ saveState: "error", engineError: String(error) });
        }
      })();
      saving = done;
      void done.finally(() => {
        if (saving === done) saving = null;
      });
      return done;
    };

    return {
      info: null,
      modules: [],
      dir: null,
      project: null,
      past: [],
      future: [],
      engineError: null,
      saveState: "saved",
      tab: "sound",
      selectedNode: null,
      selectedControl: null,
      selectedLayer: null,
      paramValues: {},
      lang: activeLanguage(),
      settingsOpen: false,
      settingsAt: null,
      aboutOpen: false,
      account: null,
      synthEditor: null,
      synthBuilder: null,

      boot() {
        const started = early;
        early = null;
        return started ?? runBoot();
      },

      bootEarly() {
        early ??= runBoot();
      },

      async loadAccount(refresh = false) {
        let status: AccountStatus;
        try {
          status = await api.accountStatus(refresh);
        } catch {
          status = signedOutStatus;
        }
        get().setAccount(status);
      },

      setAccount: (status) => set({ account: status }),

      setLanguage(choice) {
        const apply = () => {
          const lang = chooseLanguage(choice);
          set({ lang });
          api.setLanguage(lang).catch(ignore);
        };
        // The new language's table first, when it is not here yet.
        if (languageLoaded(choice)) apply();
        else void loadLanguage(choice).then(apply);
      },

      showSettings: (open, section = null) =>
        set({ settingsOpen: open, settingsAt: open ? section : null }),
      showAbout: (open) => set({ aboutOpen: open }),
      openSynthEditor: (node) => set({ synthEditor: node }),
      openSynthBuilder: (request) => set({ synthBuilder: request }),
      setTab: (tab) => set({ tab }),
      selectNode: (id) => set({ selectedNode: id }),
      selectControl: (id) => set({ selectedControl: id }),
      selectLayer: (path) => set({ selectedLayer: path }),

      async setAudioDevice(name) {
        const device = await api.setAudioDevice(name);
        if (name === null) removeKey(PREF.audioDevice);
        else writeText(PREF.audioDevice, name);
        const info = get().info;
        if (info) set({ info: { ...info, device } });
      },

      async open(dir) {
        const answer = await api.openProject(dir);
        const project = JSON.parse(answer.json) as Project;
        // A project no block of which has a place yet (a new one) is laid out in bands, as
        // "Tidy up" does but narrower, so that a long chain opens readable in the canvas; else
        // the missing places are added.
        if (nodesOf(project).some((node) => Array.isArray(project.editor?.positions?.[node?.id])))
          layoutDefault(project);
        else tidyUp(project, FIRST_VIEW_COLUMNS);
        let repaired = false;
        for (const repair of openRepairs) repaired = repair(project) || repaired;
        // Changes still waiting belong to the project shown until now.
        if (cancelTimer()) void runSave();
        // Versions are never changed in place: the history shares their parts.
        freeze(project, true);
        reloadOnSave = false;
        lastEdit = { key: "", at: 0 };
        set({
          dir,
          project,
          past: [],
          future: [],
          engineError: answer.error,
          saveState: "saved",
          tab: "sound",
          selectedNode: null,
          selectedControl: controlsOf(project)[0]?.id ?? null,
          selectedLayer: null,
          synthEditor: null,
          synthBuilder: null,
        });
        if (repaired) scheduleSave(true);
        void get().syncParams();
      },

      close() {
        if (cancelTimer()) void runSave();
        api.transport({ play: false }).catch(ignore);
        set({
          dir: null,
          project: null,
          past: [],
          future: [],
          synthEditor: null,
          synthBuilder: null,
        });
      },

      edit(change, options = {}) {
        const { project, past } = get();
        if (project === null) return;
        const next = repairAfterEdit(
          produce(project, (draft) => {
            change(draft);
          }),
        );
        const now = Date.now();
        const merges =
          options.coalesce !== undefined &&
          options.coalesce === lastEdit.key &&
          now - lastEdit.at < COALESCE_MS;
        lastEdit = { key: options.coalesce ?? "", at: now };
        const { param } = options;
        set({
          project: next,
          past: merges ? past : [...past, project].slice(-HISTORY_LIMIT),
          future: [],
          saveState: "saving",
          ...(param && { paramValues: { ...get().paramValues, [param.id]: param.value } }),
        });
        scheduleSave(!options.live);
        if (param) void sendParam(param.id, param.value);
      },

      undo() {
        const { project, past, future } = get();
        const previous = past[past.length - 1];
        if (project === null || previous === undefined) return;
        set({
          project: previous,
          past: past.slice(0, -1),
          future: [project, ...future],
          ...selectionsIn(previous, project, get()),
        });
        lastEdit = { key: "", at: 0 };
        scheduleSave(true);
      },

      redo() {
        const { project, past, future } = get();
        const next = future[0];
        if (project === null || next === undefined) return;
        set({
          project: next,
          past: [...past, project],
          future: future.slice(1),
          ...selectionsIn(next, project, get()),
        });
        lastEdit = { key: "", at: 0 };
        scheduleSave(true);
      },

      async saveNow() {
        if (cancelTimer()) return runSave();
        if (saving) return saving;
      },

      async syncParams() {
        const project = get().project;
        if (project === null) return;
        try {
          const values = await api.getParams(controlsOf(project).map((c) => c.id));
          set({ paramValues: values });
        } catch {
          // The values stay as they were; the next reload asks again.
        }
      },

      setParamValue(id, value) {
        set({ paramValues: { ...get().paramValues, [id]: value } });
        void sendParam(id, value);
      },
    };
  });
}
