import { describe, expect, it } from "vitest";
import { DROP_EVENT, HttpShell, WebKitShell, currentShell, readLines } from "./shell";

interface Sent {
  url: string;
  init: RequestInit | undefined;
}

function fakeFetch(answer: (url: string) => Response) {
  const sent: Sent[] = [];
  const fetcher = async (url: string, init?: RequestInit) => {
    sent.push({ url, init });
    return answer(url);
  };
  return { sent, fetcher };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe("HttpShell", () => {
  it.each([
    [
      "JSON",
      new Response('{"a":[1,2]}', {
        headers: { "Content-Type": "application/json" },
      }),
      { a: [1, 2] },
    ],
    ["null", new Response("null", { headers: { "Content-Type": "application/json" } }), null],
  ])("answers %s as the value", async (_name, response, value) => {
    const { sent, fetcher } = fakeFetch(() => response);
    const shell = new HttpShell("", fetcher);
    await expect(shell.invoke("get_params", { ids: ["a"] })).resolves.toEqual(value);
    expect(sent[0]!.url).toBe("/ipc/get_params");
    expect(sent[0]!.init!.method).toBe("POST");
    expect(sent[0]!.init!.body).toBe('{"ids":["a"]}');
  });

  it("answers bytes as an ArrayBuffer, never as text", async () => {
    const pixels = new Uint8Array([0, 255, 128, 7, 200, 1, 2, 3]);
    const { fetcher } = fakeFetch(
      () =>
        new Response(pixels, {
          headers: { "Content-Type": "application/octet-stream" },
        }),
    );
    const answer = await new HttpShell("", fetcher).invoke("gui_frame", {
      w: 2,
      h: 1,
      force: true,
    });
    expect(answer).toBeInstanceOf(ArrayBuffer);
    expect(new Uint8Array(answer as ArrayBuffer)).toEqual(pixels);
  });

  it.each([
    [400, "invalid args `names` for command `meters`: missing"],
    [404, "Command nope not found"],
    [403, "forbidden"],
  ])("a %i answer rejects with its text unchanged", async (status, text) => {
    const { fetcher } = fakeFetch(() => new Response(text, { status }));
    await expect(new HttpShell("", fetcher).invoke("meters", {})).rejects.toBe(text);
  });

  it("posts the facilities to their own routes", async () => {
    const { sent, fetcher } = fakeFetch(
      () =>
        new Response('"/tmp/a.wav"', {
          headers: { "Content-Type": "application/json" },
        }),
    );
    const shell = new HttpShell("", fetcher);
    const filters = [{ name: "Audio", extensions: ["wav"] }];
    await expect(shell.open({ title: "Pick", filters })).resolves.toBe("/tmp/a.wav");
    expect(sent[0]!.url).toBe("/shell/dialog_open");
    expect(JSON.parse(String(sent[0]!.init!.body))).toEqual({
      title: "Pick",
      filters,
    });
    await shell.ask("Delete?", { kind: "warning" });
    expect(sent[1]!.url).toBe("/shell/dialog_message");
    expect(JSON.parse(String(sent[1]!.init!.body))).toEqual({
      kind: "warning",
      message: "Delete?",
    });
  });

  it("reads events from one stream for every subscriber, lines split anywhere", async () => {
    const lines = [
      '{"event":"open-settings","payload":null}\n{"event":"mac-',
      'export","payload":{"stage":"up","done":1}}\n',
      "\n",
      `{"event":"${DROP_EVENT}","payload":{"type":"drop","paths":["/a b.wav"]}}\n`,
      '{"event":"open-about","payload":null}\n',
    ];
    const encoder = new TextEncoder();
    let feed!: ReadableStreamDefaultController<Uint8Array>;
    const body = new ReadableStream<Uint8Array>({
      start: (c) => void (feed = c),
    });
    const { sent, fetcher } = fakeFetch(() => new Response(body));
    const shell = new HttpShell("", fetcher);
    const seen: string[] = [];
    const drops: string[][] = [];
    await shell.listen("open-settings", (e) =>
      seen.push(`${e.event}:${JSON.stringify(e.payload)}`),
    );
    await shell.listen("mac-export", (e) => seen.push(`${e.event}:${JSON.stringify(e.payload)}`));
    await shell.onDrop((d) => drops.push(d.paths));
    for (const line of lines) feed.enqueue(encoder.encode(line));
    feed.close();
    await tick();
    expect(sent.filter((s) => s.url === "/events")).toHaveLength(1);
    expect(seen).toEqual(["open-settings:null", 'mac-export:{"stage":"up","done":1}']);
    expect(drops).toEqual([["/a b.wav"]]);
  });

  it("a refused event stream fails the subscription with its text", async () => {
    const { fetcher } = fakeFetch(() => new Response("forbidden", { status: 403 }));
    await expect(new HttpShell("", fetcher).listen("open-about", () => {})).rejects.toBe(
      "forbidden",
    );
  });
});

describe("readLines", () => {
  it("decodes characters split between chunks", async () => {
    const bytes = new TextEncoder().encode('{"t":"Größe ♪"}\n');
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(bytes.slice(0, 9));
        c.enqueue(bytes.slice(9, 14));
        c.enqueue(bytes.slice(14));
        c.close();
      },
    });
    const values: unknown[] = [];
    await readLines(body, (v) => values.push(v));
    expect(values).toEqual([{ t: "Größe ♪" }]);
  });
});

describe("WebKitShell", () => {
  function bridge() {
    let emit: (name: string, payload: unknown) => void = () => {};
    const messages: { name: string; payload: unknown }[] = [];
    return {
      messages,
      emit: (name: string, payload: unknown) => emit(name, payload),
      scope: {
        __ovIpc: async (name: string, payload: unknown) => {
          messages.push({ name, payload });
          if (name === "fail") throw new Error("the text of the failure");
          if (name === "gui_frame") return new Uint8Array([9, 8, 7, 6]).buffer;
          return { ok: true };
        },
        __ovShell: async (name: string, args: unknown) => {
          messages.push({ name: `shell:${name}`, payload: args });
          return name === "app_version" ? "1.0.1" : "/home/a.wav";
        },
        __ovListen: (handler: (name: string, payload: unknown) => void) => {
          emit = handler;
        },
      },
    };
  }

  it("is chosen where the window's bridge is present", () => {
    expect(currentShell(bridge().scope)).toBeInstanceOf(WebKitShell);
    expect(currentShell({})).toBeInstanceOf(HttpShell);
  });

  it("passes calls, bytes and failures through", async () => {
    const b = bridge();
    const shell = new WebKitShell(b.scope);
    await expect(shell.invoke("app_info", {})).resolves.toEqual({ ok: true });
    const frame = await shell.invoke("gui_frame", { w: 1, h: 1, force: true });
    expect(new Uint8Array(frame as ArrayBuffer)).toEqual(new Uint8Array([9, 8, 7, 6]));
    await expect(shell.invoke("fail", {})).rejects.toBe("the text of the failure");
    await expect(shell.version()).resolves.toBe("1.0.1");
    await expect(shell.open({ title: "t" })).resolves.toBe("/home/a.wav");
    expect(b.messages.map((m) => m.name)).toEqual([
      "app_info",
      "gui_frame",
      "fail",
      "shell:app_version",
      "shell:dialog_open",
    ]);
  });

  it("hands events to their subscribers and drops to the drop handler", async () => {
    const b = bridge();
    const shell = new WebKitShell(b.scope);
    const seen: unknown[] = [];
    const drops: string[][] = [];
    const stop = await shell.listen("update-progress", (e) => seen.push(e.payload));
    await shell.onDrop((d) => drops.push(d.paths));
    b.emit("update-progress", { done: 1, total: 4 });
    b.emit(DROP_EVENT, { type: "drop", paths: ["/x.wav", 3] });
    b.emit(DROP_EVENT, { type: "over", paths: [] });
    stop();
    b.emit("update-progress", { done: 2, total: 4 });
    expect(seen).toEqual([{ done: 1, total: 4 }]);
    expect(drops).toEqual([["/x.wav"]]);
  });
});
