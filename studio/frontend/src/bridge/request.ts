// One command's request to the loopback HTTP adapter, read into what the page
// takes from it: the answer's JSON text or raw bytes, or the error's text. The
// same reading serves requests made on the page's own thread and in the
// request worker.

export type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

/** The browser's own fetch, called where it stands (a worker's or the page's). */
export const browserFetch: Fetch = (input, init) => fetch(input, init);

export type Reply =
  | { kind: "json"; text: string }
  | { kind: "bytes"; bytes: ArrayBuffer }
  | { kind: "error"; text: string };

/** POSTs `body` (a JSON text) to `url` and reads the answer. */
export async function request(fetcher: Fetch, url: string, body: string): Promise<Reply> {
  const response = await fetcher(url, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body,
    credentials: "same-origin",
  });
  if (!response.ok) return { kind: "error", text: await response.text() };
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream"))
    return { kind: "bytes", bytes: await response.arrayBuffer() };
  return { kind: "json", text: await response.text() };
}

/** The answer of a reply, as the shell resolves `invoke` with it; an error is thrown as its text. */
export function answerOf(reply: Reply): unknown {
  if (reply.kind === "error") throw reply.text;
  if (reply.kind === "bytes") return reply.bytes;
  return JSON.parse(reply.text) as unknown;
}
