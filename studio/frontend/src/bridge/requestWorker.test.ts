import { describe, expect, it } from "vitest";
import type { Reply } from "./request";
import { workerSend, type Send } from "./requestWorker";

/** A stand-in for the request worker: holds what it is posted until the test answers. */
class FakeWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: (() => void) | null = null;
  posted: { id: number; url: string; body: string }[] = [];
  terminated = false;
  postMessage(message: { id: number; url: string; body: string }) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  say(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
  fail() {
    this.onerror?.({ preventDefault() {} } as ErrorEvent);
  }
}

function sender() {
  const worker = new FakeWorker();
  const inThread: string[] = [];
  const local: Send = async (url) => {
    inThread.push(url);
    return { kind: "json", text: `"in thread ${url}"` };
  };
  const send = workerSend(() => worker as unknown as Worker, local);
  return { worker, inThread, send };
}

const json = (text: string): Reply => ({ kind: "json", text });

describe("workerSend", () => {
  it("sends on the page's thread until the worker is ready, then through it", async () => {
    const { worker, inThread, send } = sender();
    await expect(send("/ipc/a", "{}")).resolves.toEqual(json('"in thread /ipc/a"'));
    worker.say({ ready: true });
    const [b, c] = [send("/ipc/b", '{"x":1}'), send("/ipc/c", "{}")];
    expect(worker.posted).toEqual([
      { id: 0, url: "/ipc/b", body: '{"x":1}' },
      { id: 1, url: "/ipc/c", body: "{}" },
    ]);
    // Replies come back by id, in whatever order the requests end.
    worker.say({ id: 1, reply: json('"c"') });
    worker.say({ id: 0, reply: { kind: "error", text: "Command b not found" } });
    await expect(c).resolves.toEqual(json('"c"'));
    await expect(b).resolves.toEqual({ kind: "error", text: "Command b not found" });
    expect(inThread).toEqual(["/ipc/a"]);
  });

  it("hands what a failed worker holds, and all later requests, to the page's thread", async () => {
    const { worker, inThread, send } = sender();
    worker.say({ ready: true });
    const held = send("/ipc/held", "{}");
    worker.fail();
    await expect(held).resolves.toEqual(json('"in thread /ipc/held"'));
    await expect(send("/ipc/later", "{}")).resolves.toEqual(json('"in thread /ipc/later"'));
    expect(worker.terminated).toBe(true);
    expect(worker.posted.map((p) => p.url)).toEqual(["/ipc/held"]);
    expect(inThread).toEqual(["/ipc/held", "/ipc/later"]);
  });

  it("sends on the page's thread where no worker can start", async () => {
    const inThread: string[] = [];
    const send = workerSend(
      () => {
        throw new DOMException("refused by the page's policy", "SecurityError");
      },
      async (url) => {
        inThread.push(url);
        return json("1");
      },
    );
    await expect(send("/ipc/a", "{}")).resolves.toEqual(json("1"));
    expect(inThread).toEqual(["/ipc/a"]);
  });
});
