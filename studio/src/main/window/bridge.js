// Injected into the studio's page before its own scripts: commands through
// the "ipc" message handler and events by window.__ovEmit. Bytes for a
// command cross the handler as base64 text; a command's bytes come back on
// their own channel: the handler answers a ticket, and the page fetches the
// bytes with it from the page's own scheme. The page sees ArrayBuffers.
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
  const post = (message) => window.webkit.messageHandlers.ipc.postMessage(message);
  window.__ovIpc = async (name, payload) => {
    let bytes = null;
    if (payload instanceof ArrayBuffer) bytes = new Uint8Array(payload);
    else if (ArrayBuffer.isView(payload))
      bytes = new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    let answer;
    try {
      answer = await post(
        bytes ? { name, bytes64: toBase64(bytes) } : { name, args: payload ?? {} },
      );
    } catch (error) {
      // The rejection is the command's error text, as the loopback adapter gives it.
      throw error instanceof Error ? error.message : error;
    }
    if (answer && typeof answer === "object" && typeof answer.__ovBytesAt === "string") {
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
