// Injected into the studio's page before its own scripts: commands through
// the "ipc" message handler and events by window.__ovEmit. Bytes for a
// command cross the handler as base64 text; a command's bytes come back on
// a channel of their own: the handler answers a ticket, and the bytes come
// with that ticket from the web process's extension when it is there, else
// the page fetches them with it from the page's own scheme. The page sees
// ArrayBuffers. Other answers come as their JSON text, parsed here.
(() => {
  const chunk = 0x8000;
  const toBase64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += chunk) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return btoa(text);
  };
  const fetchAnswer = window.fetch.bind(window);
  const fetchBytes = async (ticket) => {
    if (ticket === "") return new ArrayBuffer(0);
    let response;
    try {
      response = await fetchAnswer(`/__bytes/${ticket}`, { cache: "no-store" });
    } catch (error) {
      throw `the answer's bytes did not arrive: ${error instanceof Error ? error.message : error}`;
    }
    if (!response.ok) throw "the answer's bytes did not arrive";
    return response.arrayBuffer();
  };
  // Bytes the window sent the web process's extension, by ticket, until the
  // answer that names them comes; or the caller waiting for them.
  const pushed = new Map();
  Object.defineProperty(window, "__ovBytesArrived", {
    value: (ticket, buffer) => {
      const waiting = pushed.get(ticket);
      if (typeof waiting === "function") {
        pushed.delete(ticket);
        waiting(buffer);
      } else pushed.set(ticket, buffer);
    },
  });
  const pushedBytes = async (ticket) => {
    const arrived = await new Promise((resolve) => {
      if (pushed.has(ticket)) {
        resolve(pushed.get(ticket));
        pushed.delete(ticket);
      } else pushed.set(ticket, resolve);
    });
    if (!(arrived instanceof ArrayBuffer)) throw "the answer's bytes did not arrive";
    return arrived;
  };
  const post = (message) => window.webkit.messageHandlers.ipc.postMessage(message);
  window.__ovIpc = async (name, payload) => {
    let bytes = null;
    if (payload instanceof ArrayBuffer) bytes = new Uint8Array(payload);
    else if (ArrayBuffer.isView(payload))
      bytes = new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    let answer;
    try {
      const message = bytes ? { name, bytes64: toBase64(bytes) } : { name, args: payload ?? {} };
      // The extension is there: bytes may come as its message.
      if (window.__ovBytesPush === true) message.push = true;
      // The answer as its JSON text, read here: a large value crosses from
      // the window far faster as one string.
      message.text = true;
      answer = JSON.parse(await post(message));
    } catch (error) {
      // The rejection is the command's error text, as the loopback adapter gives it.
      throw error instanceof Error ? error.message : error;
    }
    if (answer && typeof answer === "object" && typeof answer.__ovBytesAt === "string") {
      if (answer.pushed === true) return pushedBytes(answer.__ovBytesAt);
      return fetchBytes(answer.__ovBytesAt);
    }
    return answer;
  };
  // The shell's own facilities (dialogs, version, dragging), by name.
  window.__ovShell = async (name, args) => {
    try {
      return await post({ shell: name, args: args ?? {} });
    } catch (error) {
      throw error instanceof Error ? error.message : error;
    }
  };
  const listeners = [];
  window.__ovListen = (handler) => {
    listeners.push(handler);
  };
  window.__ovEmit = (name, payload) => {
    for (const handler of listeners) handler(name, payload);
  };
})();
