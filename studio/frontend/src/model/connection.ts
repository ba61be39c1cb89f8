// The text form of a cable: "from.port -> to.port".

export interface Connection {
  from: string;
  fromPort?: string;
  to: string;
  /** The empty text for the block's main input. */
  port: string;
}

export function parseConnection(text: string): Connection {
  const [source = "", target = ""] = text.split("->").map((piece) => piece.trim());
  const dot = source.indexOf(".");
  const connection: Connection =
    dot < 0
      ? { from: source, to: "", port: "" }
      : { from: source.slice(0, dot), fromPort: source.slice(dot + 1), to: "", port: "" };
  const targetDot = target.indexOf(".");
  connection.to = targetDot < 0 ? target : target.slice(0, targetDot);
  connection.port = targetDot < 0 ? "" : target.slice(targetDot + 1);
  return connection;
}

export function formatConnection(c: Connection): string {
  const from = c.fromPort ? `${c.from}.${c.fromPort}` : c.from;
  const to = c.port ? `${c.to}.${c.port}` : c.to;
  return `${from} -> ${to}`;
}

/** The canonical text of a connection, as screens compare cables. */
export const canonicalConnection = (text: string): string =>
  formatConnection(parseConnection(text));
