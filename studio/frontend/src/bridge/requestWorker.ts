// Requests to the loopback adapter made by the request worker, with the page's
// thread only posting each and taking its reply. Until the worker says it is
// ready, and wherever none can start (a test environment without workers, a
// policy that forbids them), requests are made on the page's thread.

import { request, type Fetch, type Reply } from "./request";

export type Send = (url: string, body: string) => Promise<Reply>;

type Answered = { ready: true } | { id: number; reply: Reply };

/** A sender through a worker made by `start` at once; `inThread` serves until it is ready. */
export function workerSend(start: () => Worker, inThread: Send): Send {
  let worker: Worker | null = null;
  let ready = false;
  let next = 0;
  const waiting = new Map<
    number,
    { url: string; body: string; done: (r: Promise<Reply>) => void }
  >();

  // A worker that fails hands every request it holds to the page's thread.
  const fail = () => {
    worker?.terminate();
    worker = null;
    const held = [...waiting.values()];
    waiting.clear();
    for (const { url, body, done } of held) done(inThread(url, body));
  };
  try {
    worker = start();
    worker.onmessage = (event: MessageEvent<Answered>) => {
      const answered = event.data;
      if ("ready" in answered) {
        ready = true;
        return;
      }
      const asked = waiting.get(answered.id);
      waiting.delete(answered.id);
      asked?.done(Promise.resolve(answered.reply));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      fail();
    };
    worker.onmessageerror = fail;
  } catch {
    worker = null;
  }

  return (url, body) => {
    const target = worker;
    if (!target || !ready) return inThread(url, body);
    return new Promise<Reply>((resolve) => {
      const id = next++;
      waiting.set(id, { url, body, done: (reply) => resolve(reply) });
      target.postMessage({ id, url, body });
    });
  };
}

/** The page's sender: the request worker where the browser has workers. */
export function adapterSend(fetcher: Fetch): Send {
  const inThread: Send = (url, body) => request(fetcher, url, body);
  if (typeof Worker === "undefined") return inThread;
  return workerSend(
    () => new Worker(new URL("./request.worker.ts", import.meta.url), { type: "module" }),
    inThread,
  );
}
