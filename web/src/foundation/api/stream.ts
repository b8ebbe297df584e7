import { getActiveConnection } from "../connections/store";
import { headersFor, isSuccess, joinUrl } from "./protocol";
import { loadDemoService } from "./demoLink";

export const FIRST_RETRY_MS = 1_000;
export const MAX_RETRY_MS = 15_000;

export function nextRetryDelay(ms: number): number {
  return Math.min(ms * 2, MAX_RETRY_MS);
}

/** A block may grow to this many bytes before the connection is given up as hostile. */
export const MAX_BLOCK_BYTES = 1024 * 1024;

export class OversizedBlock extends Error {
  constructor() {
    super("event block too large");
  }
}

const NON_ASCII = /[^\x00-\x7f]/;

function utf8Length(s: string): number {
  // Event text is nearly all ASCII: count from the first other character only.
  const first = s.search(NON_ASCII);
  if (first < 0) return s.length;
  let n = first;
  for (let i = first; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

const DATA = "data: ";
const LF = 10;

/**
 * Reads event text piece by piece: lines end at CR LF, LF or a lone CR, a blank line ends a block, and a
 * block's first "data: " line is its message. Only that line is ever held; other text is counted and
 * dropped, so a block that never ends costs at most the limit before it throws OversizedBlock.
 */
export class EventParser {
  private line = "";
  /** Whether the unfinished line is still kept: it may yet be the block's first data line. */
  private keeping = true;
  private lineBytes = 0;
  private blockBytes = 0;
  private data: string | undefined;
  private afterCR = false;

  constructor(private readonly onBlock: (data: string | undefined) => void) {}

  push(text: string): void {
    if (!text) return;
    let from = 0;
    // A CR that ended the last piece may be the first half of a CR LF.
    if (this.afterCR && text.charCodeAt(0) === LF) from = 1;
    this.afterCR = false;
    // The next LF and CR at or after `from`, each searched again only once passed, so a long run
    // of one kind of line end never rescans the text for the other.
    let lf = text.indexOf("\n", from);
    let cr = text.indexOf("\r", from);
    for (;;) {
      if (lf !== -1 && lf < from) lf = text.indexOf("\n", from);
      if (cr !== -1 && cr < from) cr = text.indexOf("\r", from);
      let end: number;
      let next: number;
      if (cr !== -1 && (lf === -1 || cr < lf)) {
        end = cr;
        next = text.charCodeAt(cr + 1) === LF ? cr + 2 : cr + 1;
        if (next === text.length && next === cr + 1) this.afterCR = true;
      } else if (lf !== -1) {
        end = lf;
        next = lf + 1;
      } else break;
      this.grow(text.slice(from, end));
      this.endLine();
      from = next;
    }
    this.grow(text.slice(from));
  }

  private grow(piece: string): void {
    if (!piece) return;
    this.lineBytes += utf8Length(piece);
    if (this.blockBytes + this.lineBytes > MAX_BLOCK_BYTES) throw new OversizedBlock();
    if (!this.keeping) return;
    this.line += piece;
    const head = this.line.slice(0, DATA.length);
    if (this.data !== undefined || !DATA.startsWith(head)) {
      this.line = "";
      this.keeping = false;
    }
  }

  private endLine(): void {
    if (this.lineBytes === 0) {
      const data = this.data;
      this.blockBytes = 0;
      this.data = undefined;
      if (data !== undefined) this.onBlock(data);
    } else {
      if (this.keeping && this.line.startsWith(DATA)) this.data = this.line.slice(DATA.length);
      this.blockBytes += this.lineBytes + 1;
    }
    this.line = "";
    this.keeping = true;
    this.lineBytes = 0;
  }
}

/** The JSON of a data line, or undefined when it does not parse. */
export function parseData(data: string | undefined): unknown {
  if (data === undefined) return undefined;
  try {
    return JSON.parse(data);
  } catch {
    return undefined;
  }
}

/** Called with each message and, from a server, the data line it was parsed from. */
export type OnMessage = (msg: any, data?: string) => void;

/** A data line the caller has already handled to no further effect: skipped before it is parsed. */
export type SkipData = (data: string) => boolean;

function deliver(onMessage: OnMessage, msg: unknown, data?: string): void {
  try {
    onMessage(msg, data);
  } catch (err) {
    // A faulty handler must not tear the stream down.
    console.error(err);
  }
}

/** Reads a streamed body block by block until it ends; throws OversizedBlock on a block past the limit. */
export async function readEvents(body: ReadableStream<Uint8Array>, onMessage: OnMessage, skip?: SkipData): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const parser = new EventParser((data) => {
    if (data === undefined || skip?.(data)) return;
    const msg = parseData(data);
    if (msg !== undefined) deliver(onMessage, msg, data);
  });
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parser.push(decoder.decode(value, { stream: true }));
    }
  } finally {
    // Cancelling (not just releasing) lets go of a body that is cut off unread.
    reader.cancel().catch(() => {});
  }
}

/**
 * Follows a server-sent event stream of the active connection, reconnecting after 1 s doubling to 15 s.
 * Returns stop, which also aborts the request in flight.
 */
export function openStream(
  path: string,
  onMessage: OnMessage,
  onConnection: (connected: boolean) => void,
  skip?: SkipData,
): () => void {
  const conn = getActiveConnection();
  if (!conn) return () => {};

  let stopped = false;

  if (conn.kind === "demo") {
    let unsubscribe: (() => void) | null = null;
    loadDemoService().then(
      (demo) => {
        if (!stopped) unsubscribe = demo.demoSubscribe(path, (msg) => deliver(onMessage, msg));
      },
      () => {
        if (!stopped) onConnection(false);
      },
    );
    return () => {
      stopped = true;
      unsubscribe?.();
    };
  }

  let controller: AbortController | null = null;
  let wake: (() => void) | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const wait = (ms: number) =>
    new Promise<void>((resolve) => {
      wake = resolve;
      timer = setTimeout(resolve, ms);
    });

  const run = async () => {
    let delay = FIRST_RETRY_MS;
    while (!stopped) {
      controller = new AbortController();
      // Re-read the key on every try: a rotated key replaces the saved one under the same id.
      const current = getActiveConnection();
      const token = current && current.id === conn.id ? current.token : conn.token;
      try {
        const res = await fetch(joinUrl(conn.url, path), {
          headers: headersFor(token, false, false),
          cache: "no-store",
          signal: controller.signal,
        });
        if (!isSuccess(res.status) || !res.body || /json/i.test(res.headers.get("Content-Type") ?? "")) {
          res.body?.cancel().catch(() => {});
          throw new Error("stream refused");
        }
        onConnection(true);
        delay = FIRST_RETRY_MS;
        await readEvents(res.body, onMessage, skip);
      } catch {
        // Every failure ends the same way (an oversized block too): report, wait, try again.
      }
      controller.abort();
      onConnection(false);
      if (stopped) return;
      await wait(delay);
      delay = nextRetryDelay(delay);
    }
  };
  void run();

  return () => {
    stopped = true;
    controller?.abort();
    clearTimeout(timer);
    wake?.();
  };
}
