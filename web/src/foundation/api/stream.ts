import { getActiveConnection } from "../connections/store";
import { headersFor, isSuccess, joinUrl } from "./protocol";

export const FIRST_RETRY_MS = 1_000;
export const MAX_RETRY_MS = 15_000;

export function nextRetryDelay(ms: number): number {
  return Math.min(ms * 2, MAX_RETRY_MS);
}

/** Cuts complete blocks off the buffer (CR LF read as LF); the unfinished tail stays. */
export function splitBlocks(buffer: string): { blocks: string[]; rest: string } {
  const parts = buffer.replace(/\r\n/g, "\n").split("\n\n");
  const rest = parts.pop() ?? "";
  return { blocks: parts, rest };
}

/** The JSON of a block's first "data: " line, or undefined when it has none or it does not parse. */
export function parseBlock(block: string): unknown {
  const line = block.split("\n").find((l) => l.startsWith("data: "));
  if (line === undefined) return undefined;
  try {
    return JSON.parse(line.slice(6));
  } catch {
    return undefined;
  }
}

function deliver(onMessage: (msg: any) => void, msg: unknown): void {
  try {
    onMessage(msg);
  } catch (err) {
    // A faulty handler must not tear the stream down.
    console.error(err);
  }
}

/** Reads a streamed body block by block until it ends. */
export async function readEvents(body: ReadableStream<Uint8Array>, onMessage: (msg: any) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      // A CR at a chunk's end may pair with an LF in the next one, so it waits for it.
      buffer += decoder.decode(value, { stream: true });
      const held = buffer.endsWith("\r") ? "\r" : "";
      const { blocks, rest } = splitBlocks(held ? buffer.slice(0, -1) : buffer);
      buffer = rest + held;
      for (const block of blocks) {
        const msg = parseBlock(block);
        if (msg !== undefined) deliver(onMessage, msg);
      }
    }
  } finally {
    reader.releaseLock();
  }
}

/**
 * Follows a server-sent event stream of the active connection, reconnecting after 1 s doubling to 15 s.
 * Returns stop, which also aborts the request in flight.
 */
export function openStream(
  path: string,
  onMessage: (msg: any) => void,
  onConnection: (connected: boolean) => void,
): () => void {
  const conn = getActiveConnection();
  if (!conn) return () => {};

  let stopped = false;

  if (conn.kind === "demo") {
    let unsubscribe: (() => void) | null = null;
    import("../../demo/service").then(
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
        if (!isSuccess(res.status) || !res.body) {
          res.body?.cancel().catch(() => {});
          throw new Error("stream refused");
        }
        onConnection(true);
        delay = FIRST_RETRY_MS;
        await readEvents(res.body, onMessage);
      } catch {
        // Every failure ends the same way: report, wait, try again.
      }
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
