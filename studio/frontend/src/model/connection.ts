// A cable of the graph. The project file holds each cable either as the text
// "from.port -> to.port" or as an object {"from": "from.port", "to": "to.port"};
// the page reads both and writes the text.

export interface Connection {
  from: string;
  fromPort?: string;
  to: string;
  /** The empty text for the block's main input. */
  port: string;
}

/** The two references of a stored cable, in either form; empty texts for anything else. */
function references(entry: unknown): [string, string] {
  if (typeof entry === "string") {
    const [source = "", target = ""] = entry.split("->").map((piece) => piece.trim());
    return [source, target];
  }
  if (typeof entry === "object" && entry !== null) {
    const { from, to } = entry as { from?: unknown; to?: unknown };
    return [typeof from === "string" ? from : "", typeof to === "string" ? to : ""];
  }
  return ["", ""];
}

/** A reference split at its first dot into the block and the port, both trimmed. */
function splitReference(reference: string): [string, string | undefined] {
  const dot = reference.indexOf(".");
  return dot < 0
    ? [reference.trim(), undefined]
    : [reference.slice(0, dot).trim(), reference.slice(dot + 1).trim()];
}

export function parseConnection(entry: unknown): Connection {
  const [source, target] = references(entry);
  const [from, fromPort] = splitReference(source);
  const [to, port = ""] = splitReference(target);
  return fromPort === undefined ? { from, to, port } : { from, fromPort, to, port };
}

export function formatConnection(c: Connection): string {
  const from = c.fromPort ? `${c.from}.${c.fromPort}` : c.from;
  const to = c.port ? `${c.to}.${c.port}` : c.to;
  return `${from} -> ${to}`;
}

/** The canonical text of a stored cable in either form, as screens compare cables. */
export const canonicalConnection = (entry: unknown): string =>
  formatConnection(parseConnection(entry));
