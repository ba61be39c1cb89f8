// The request worker: makes the loopback adapter's HTTP requests off the
// page's thread, where each would cost the page a couple of milliseconds of
// loading work (the studio's window passes commands as messages instead).
// Says { ready } once it runs; then takes { id, url, body } and answers
// { id, reply }, raw bytes transferred.

import { browserFetch, request, type Reply } from "./request";

interface Asked {
  id: number;
  url: string;
  body: string;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<Asked>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

scope.onmessage = (event) => {
  const { id, url, body } = event.data;
  void request(browserFetch, url, body)
    .catch((error: unknown): Reply => ({ kind: "error", text: String(error) }))
    .then((reply) => scope.postMessage({ id, reply }, reply.kind === "bytes" ? [reply.bytes] : []));
};

scope.postMessage({ ready: true }, []);
