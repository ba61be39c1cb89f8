// What the page takes from the shell that shows it: commands, events, the
// native dialogs, the application's version, file drops and window dragging.
// Three sides: the studio's window (WebKit's "ipc" message handler), the
// loopback HTTP adapter of the browser tests, and a scripted fake for unit tests.

import { answerOf, browserFetch, request, type Fetch } from "./request";
import { adapterSend, type Send } from "./requestWorker";

/** A command's answer: JSON, or the raw bytes of "gui_frame" and "project_thumbnail". */
export type Answer = unknown;

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface AskOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export interface DropEvent {
  type: "drop";
  paths: string[];
}

export interface Shell {
  /** Resolves with the JSON answer or an ArrayBuffer; rejects with the back end's error text. */
  invoke(command: string, args: Record<string, unknown>): Promise<Answer>;
  /** Resolves, once the shell has taken the subscription, with the function that ends it. */
  listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten>;
  open(options: OpenOptions): Promise<string | string[] | null>;
  save(options: SaveOptions): Promise<string | null>;
  ask(message: string, options: AskOptions): Promise<boolean>;
  version(): Promise<string>;
  onDrop(handler: (drop: DropEvent) => void): Promise<Unlisten>;
  startDragging(): Promise<void>;
}

/** The event that carries file drops, on the shell's own channel. */
export const DROP_EVENT = "window-drop";

/** The names of the shell's facilities, as both adapters route them. */
export const FACILITY = {
  open: "dialog_open",
  save: "dialog_save",
  ask: "dialog_message",
  version: "app_version",
  drag: "start_dragging",
} as const;

type Facility = (typeof FACILITY)[keyof typeof FACILITY];

/** The text of a failure, whatever shape the transport gave it. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function asDrop(payload: unknown): DropEvent | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { type, paths } = payload as { type?: unknown; paths?: unknown };
  if (type !== "drop" || !Array.isArray(paths)) return null;
  return {
    type,
    paths: paths.filter((p): p is string => typeof p === "string"),
  };
}

/** An event handler that passes on only well-formed drops. */
function dropsOnly(handler: (drop: DropEvent) => void): (event: ShellEvent) => void {
  return (event) => {
    const drop = asDrop(event.payload);
    if (drop) handler(drop);
  };
}

/** Handlers by event name, fed by one stream of (event, payload) pairs. */
class EventHub {
  private readonly handlers = new Map<string, Set<(event: ShellEvent) => void>>();

  add(event: string, handler: (event: ShellEvent) => void): Unlisten {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    const mine = (e: ShellEvent) => handler(e);
    set.add(mine);
    return () => {
      set.delete(mine);
    };
  }

  deliver(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(`a handler of ${event} failed:`, error);
      }
    }
  }
}

// ---- The studio's window (WebKitGTK) ----

interface WebKitBridge {
  __ovIpc: (name: string, payload: unknown) => Promise<unknown>;
  __ovShell?: (name: string, args: unknown) => Promise<unknown>;
  __ovListen: (handler: (name: string, payload: unknown) => void) => void;
}

/** True inside the studio's window, whose bridge script defines __ovIpc. */
export function inWindow(scope: object = globalThis): boolean {
  return typeof (scope as Partial<WebKitBridge>).__ovIpc === "function";
}

export class WebKitShell implements Shell {
  private readonly hub = new EventHub();

  constructor(private readonly bridge: WebKitBridge) {
    bridge.__ovListen((name, payload) => this.hub.deliver(name, payload));
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<Answer> {
    try {
      return await this.bridge.__ovIpc(command, args);
    } catch (error) {
      throw errorText(error);
    }
  }

  async listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
    return this.hub.add(event, handler as (event: ShellEvent) => void);
  }

  private async facility(name: Facility, args: object): Promise<unknown> {
    if (!this.bridge.__ovShell) throw `the window has no facility ${name}`;
    try {
      return await this.bridge.__ovShell(name, args);
    } catch (error) {
      throw errorText(error);
    }
  }

  async open(options: OpenOptions) {
    return (await this.facility(FACILITY.open, options)) as string | string[] | null;
  }
  async save(options: SaveOptions) {
    return (await this.facility(FACILITY.save, options)) as string | null;
  }
  async ask(message: string, options: AskOptions) {
    return (await this.facility(FACILITY.ask, { ...options, message })) === true;
  }
  async version() {
    return String(await this.facility(FACILITY.version, {}));
  }
  async onDrop(handler: (drop: DropEvent) => void): Promise<Unlisten> {
    return this.hub.add(DROP_EVENT, dropsOnly(handler));
  }
  async startDragging() {
    await this.facility(FACILITY.drag, {});
  }
}

// ---- The loopback HTTP adapter (browser tests) ----

/** Splits an NDJSON byte stream into its JSON lines; blank lines are heartbeats. */
export async function readLines(
  body: ReadableStream<Uint8Array>,
  line: (value: unknown) => void,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let pending = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    pending += decoder.decode(value, { stream: true });
    let end: number;
    while ((end = pending.indexOf("\n")) >= 0) {
      const text = pending.slice(0, end);
      pending = pending.slice(end + 1);
      if (text.trim() !== "") line(JSON.parse(text));
    }
  }
}

export class HttpShell implements Shell {
  private readonly hub = new EventHub();
  private stream: Promise<void> | null = null;

  /** Requests go through `send`: by default on the page's thread with `fetcher`. */
  constructor(
    private readonly base = "",
    private readonly fetcher: Fetch = browserFetch,
    private readonly send: Send = (url, body) => request(fetcher, url, body),
  ) {}

  private async post(path: string, args: unknown): Promise<Answer> {
    return answerOf(await this.send(`${this.base}${path}`, JSON.stringify(args)));
  }

  invoke(command: string, args: Record<string, unknown>): Promise<Answer> {
    return this.post(`/ipc/${encodeURIComponent(command)}`, args);
  }

  /** Opens the event stream once; resolves when the adapter has answered it. */
  private connect(): Promise<void> {
    if (!this.stream) {
      this.stream = this.fetcher(`${this.base}/events`, {
        credentials: "same-origin",
      }).then(async (response) => {
        if (!response.ok || !response.body) throw await response.text();
        void readLines(response.body, (value) => {
          const { event, payload } = value as {
            event: string;
            payload: unknown;
          };
          this.hub.deliver(event, payload);
        }).finally(() => {
          this.stream = null;
        });
      });
      this.stream.catch(() => {
        this.stream = null;
      });
    }
    return this.stream;
  }

  async listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
    const unlisten = this.hub.add(event, handler as (event: ShellEvent) => void);
    try {
      await this.connect();
    } catch (error) {
      unlisten();
      throw errorText(error);
    }
    return unlisten;
  }

  async open(options: OpenOptions) {
    return (await this.post(`/shell/${FACILITY.open}`, options)) as string | string[] | null;
  }
  async save(options: SaveOptions) {
    return (await this.post(`/shell/${FACILITY.save}`, options)) as string | null;
  }
  async ask(message: string, options: AskOptions) {
    return (await this.post(`/shell/${FACILITY.ask}`, { ...options, message })) === true;
  }
  async version() {
    return String(await this.post(`/shell/${FACILITY.version}`, {}));
  }
  async onDrop(handler: (drop: DropEvent) => void): Promise<Unlisten> {
    return this.listen(DROP_EVENT, dropsOnly(handler));
  }
  /** A browser window has nothing to drag. */
  async startDragging() {}
}

// ---- The fake for unit tests ----

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

/** Answers a call: a value (or a promise of one), or throws the error text. */
export type Script = (args: Record<string, unknown>) => unknown;

export class FakeShell implements Shell {
  readonly calls: RecordedCall[] = [];
  readonly facilityCalls: { name: string; args: unknown }[] = [];
  readonly script = new Map<string, Script>();
  /** While true, subscriptions wait for confirmListens(). */
  holdListens = false;
  unlistened = 0;
  dialogAnswers: unknown[] = [];
  appVersion = "1.0.1";
  private readonly hub = new EventHub();
  private held: (() => void)[] = [];

  async invoke(command: string, args: Record<string, unknown>): Promise<Answer> {
    this.calls.push({ command, args });
    const answer = this.script.get(command);
    if (!answer) throw `Command ${command} not found`;
    return answer(args);
  }

  listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
    const subscribe = (): Unlisten => {
      const remove = this.hub.add(event, handler as (event: ShellEvent) => void);
      return () => {
        this.unlistened += 1;
        remove();
      };
    };
    if (!this.holdListens) return Promise.resolve(subscribe());
    return new Promise((resolve) => this.held.push(() => resolve(subscribe())));
  }

  confirmListens(): void {
    const held = this.held;
    this.held = [];
    for (const confirm of held) confirm();
  }

  emit(event: string, payload: unknown): void {
    this.hub.deliver(event, payload);
  }

  private async answer(name: string, args: unknown): Promise<unknown> {
    this.facilityCalls.push({ name, args });
    return this.dialogAnswers.shift() ?? null;
  }
  async open(options: OpenOptions) {
    return (await this.answer(FACILITY.open, options)) as string | string[] | null;
  }
  async save(options: SaveOptions) {
    return (await this.answer(FACILITY.save, options)) as string | null;
  }
  async ask(message: string, options: AskOptions) {
    return (await this.answer(FACILITY.ask, { ...options, message })) === true;
  }
  async version() {
    return this.appVersion;
  }
  onDrop(handler: (drop: DropEvent) => void): Promise<Unlisten> {
    return this.listen(DROP_EVENT, dropsOnly(handler));
  }
  async startDragging() {
    this.facilityCalls.push({ name: FACILITY.drag, args: {} });
  }
}

/** The shell of the page as it runs: the window's when its bridge is there, else HTTP. */
export function currentShell(scope: object = globalThis): Shell {
  if (inWindow(scope)) return new WebKitShell(scope as WebKitBridge);
  return new HttpShell("", browserFetch, adapterSend(browserFetch));
}
