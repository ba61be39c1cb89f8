// The page's command client. In the studio's window the commands go through
// its "ipc" message handler (window.__ovIpc) and events arrive by
// window.__ovEmit; the loopback adapter answers over HTTP on 127.0.0.1:
//   POST /ipc/<command>  JSON arguments, or raw bytes as application/octet-stream;
//                        a JSON or byte answer, or the error text with status 400
//   GET /events          one JSON line {"event", "payload"} per event
const base = location.protocol === "orvane:" ? "orvane://localhost" : "";

// Calls `name` with `args` (an object, or bytes); resolves with the answer
// (JSON, or a Uint8Array for byte answers) and rejects with the error text.
export async function invoke(name, args = {}) {
  if (window.__ovIpc) {
    const answer = await window.__ovIpc(name, args);
    return answer instanceof ArrayBuffer ? new Uint8Array(answer) : answer;
  }
  const bytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
  const response = await fetch(`${base}/ipc/${encodeURIComponent(name)}`, {
    method: "POST",
    headers: { "Content-Type": bytes ? "application/octet-stream" : "application/json" },
    body: bytes ? args : JSON.stringify(args),
  });
  if (!response.ok) throw await response.text();
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream")) {
    return new Uint8Array(await response.arrayBuffer());
  }
  return response.json();
}

// Calls `handler(event, payload)` for every event the studio emits from now
// on; resolves once the studio has opened the event stream.
export async function listen(handler) {
  if (window.__ovListen) return window.__ovListen(handler);
  const response = await fetch(`${base}/events`);
  if (!response.ok || !response.body) throw await response.text();
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  const read = async () => {
    let pending = "";
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      pending += value;
      let end;
      while ((end = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        if (line.trim() !== "") {
          const { event, payload } = JSON.parse(line);
          handler(event, payload);
        }
      }
    }
  };
  read();
}
