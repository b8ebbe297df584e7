import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { MAX_BLOCK_BYTES, OversizedBlock, openStream, parseData, readEvents } from "./stream";

const enc = new TextEncoder();

function chunkedBody(chunks: string[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(c) {
      for (const s of chunks) c.enqueue(enc.encode(s));
      c.close();
    },
  });
}

async function collect(chunks: string[]) {
  const got: unknown[] = [];
  await readEvents(chunkedBody(chunks), (m) => got.push(m));
  return got;
}

describe("event blocks", () => {
  test.each([
    ["LF blocks", ['data: {"a":1}\n\ndata: {"a":2}\n\n'], [{ a: 1 }, { a: 2 }]],
    ["CR LF blocks", ['data: {"a":1}\r\n\r\ndata: {"a":2}\r\n\r\n'], [{ a: 1 }, { a: 2 }]],
    ["split inside the JSON", ['data: {"ty', 'pe":"task"}\n', "\n"], [{ type: "task" }]],
    ["CR and LF in different chunks", ['data: {"a":1}\r\n\r', '\ndata: {"a":2}\r', "\n\r\n"], [{ a: 1 }, { a: 2 }]],
    ["bad JSON skipped", ['data: {oops\n\ndata: {"a":3}\n\n'], [{ a: 3 }]],
    ["other lines ignored, first data line wins", ['event: x\nid: 4\n: note\ndata: {"a":4}\ndata: {"a":5}\n\n'], [{ a: 4 }]],
    ["block without data skipped", [": keepalive\n\nretry: 10\n\n"], []],
    ["unfinished tail not delivered", ['data: {"a":1}\n\ndata: {"a":2}'], [{ a: 1 }]],
    ["lone CR ends lines", ['data: {"a":1}\r\rid: 2\rdata: {"a":2}\r\r'], [{ a: 1 }, { a: 2 }]],
    ["lone CR at a chunk's end, then a new line", ['data: {"a":1}\r', '\rdata: {"a":2}\r', "\r"], [{ a: 1 }, { a: 2 }]],
    ["CR LF split across chunks stays one line end", ['data: {"a":1}\r', "\n", "id: 1\r", "\ndata: {\"a\":2}\r\n\r", "\n"], [{ a: 1 }]],
    ["mixed line ends", ['data: {"a":1}\n\r\ndata: {"a":2}\r\n\n'], [{ a: 1 }, { a: 2 }]],
    ["data line split before its prefix is complete", ["da", "ta", ': {"a":1}\n\n'], [{ a: 1 }]],
    ["'data:' without the space is not a data line", ['data:{"a":1}\n\n'], []],
  ])("%s", async (_n, chunks, want) => expect(await collect(chunks)).toEqual(want));

  test("UTF-8 split across byte chunks", async () => {
    const bytes = enc.encode('data: {"t":"告警"}\n\n');
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(bytes.slice(0, 14));
        c.enqueue(bytes.slice(14));
        c.close();
      },
    });
    const got: unknown[] = [];
    await readEvents(body, (m) => got.push(m));
    expect(got).toEqual([{ t: "告警" }]);
  });

  test("parseData gives undefined for a missing or broken line", () => {
    expect(parseData(undefined)).toBeUndefined();
    expect(parseData("{x")).toBeUndefined();
    expect(parseData('{"a":1}')).toEqual({ a: 1 });
  });

  test.each([
    ["one endless data line", "data: " + "x".repeat(64 * 1024)],
    ["endless other lines", ": " + "y".repeat(64 * 1024) + "\n"],
    ["endless data lines in one block", "data: " + "z".repeat(64 * 1024) + "\n"],
  ])("a block past the limit throws and delivers nothing: %s", async (_n, piece) => {
    const got: unknown[] = [];
    let pulls = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        pulls++;
        c.enqueue(enc.encode(pulls === 1 ? 'data: {"a":1}\n\n' + piece : piece.replace(/^data: /, "")));
      },
    });
    await expect(readEvents(body, (m) => got.push(m))).rejects.toBeInstanceOf(OversizedBlock);
    expect(got).toEqual([{ a: 1 }]);
    // Cut right after the limit, not after reading on.
    expect(pulls * 64 * 1024).toBeLessThan(MAX_BLOCK_BYTES + 3 * 64 * 1024);
  });

  // Fewer characters than the limit, more bytes: ASCII first, then characters of 2, 3 and 4 bytes.
  test.each([
    ["é", 2],
    ["中", 3],
    ["😀", 4],
  ])("bytes, not characters, count toward the limit: %s", async (ch, bytes) => {
    const line = "data: " + "x".repeat(100) + ch.repeat(MAX_BLOCK_BYTES / bytes);
    await expect(collect([line.slice(0, 5000), line.slice(5000) + "\n\n"])).rejects.toBeInstanceOf(OversizedBlock);
  });

  test("a block just under the limit is delivered", async () => {
    const data = JSON.stringify({ s: "é".repeat((MAX_BLOCK_BYTES - 64) / 2) });
    expect(await collect(["data: " + data.slice(0, 1000), data.slice(1000) + "\n\n"])).toEqual([JSON.parse(data)]);
  });
});

describe("openStream", () => {
  type Fetch = (url: string, init: RequestInit) => Promise<Response>;
  let times: number[];
  let inits: RequestInit[];
  const useFetch = (impl: Fetch) =>
    vi.stubGlobal("fetch", vi.fn((url: string, init: RequestInit) => {
      times.push(Date.now());
      inits.push(init);
      return impl(url, init);
    }));
  const gaps = () => times.slice(1).map((t, i) => t - times[i]);

  beforeEach(() => {
    vi.useFakeTimers();
    times = [];
    inits = [];
    localStorage.clear();
    localStorage.setItem("cv.connections", JSON.stringify([{ id: "s1", name: "n", url: "http://127.0.0.1:9", token: "cv_k", kind: "server" }]));
    localStorage.setItem("cv.active", "s1");
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  test.each([
    ["a refusing server", () => new Response('{"error":"unauthorized"}', { status: 401 })],
    // A plain answer (an old server, a proxy) is no stream: taking it for one would reopen it every second.
    ["a JSON answer", () => new Response("[]", { status: 200, headers: { "Content-Type": "application/json" } })],
  ])("%s is retried after 1, 2, 4, 8, 15, 15 s and never reported connected", async (_n, answer) => {
    useFetch(async () => answer());
    const states: boolean[] = [];
    const stop = openStream("/api/stream", () => {}, (c) => states.push(c));
    await vi.advanceTimersByTimeAsync(1000 + 2000 + 4000 + 8000 + 15000 + 15000);
    stop();
    expect(gaps()).toEqual([1000, 2000, 4000, 8000, 15000, 15000]);
    expect(states.every((c) => c === false)).toBe(true);
  });

  test("a successful opening resets the delay to 1 s", async () => {
    let n = 0;
    useFetch(async () => {
      n++;
      if (n === 4) return new Response(chunkedBody(['data: {"type":"task","data":{}}\n\n']), { status: 200 });
      if (n === 5) throw new TypeError("Failed to fetch");
      return new Response("", { status: 503 });
    });
    const states: boolean[] = [];
    const got: unknown[] = [];
    const stop = openStream("/api/stream", (m) => got.push(m), (c) => states.push(c));
    await vi.advanceTimersByTimeAsync(1000 + 2000 + 4000 + 1000 + 2000 + 4000);
    stop();
    expect(gaps()).toEqual([1000, 2000, 4000, 1000, 2000, 4000]);
    expect(got).toEqual([{ type: "task", data: {} }]);
    expect(states.slice(0, 5)).toEqual([false, false, false, true, false]);
  });

  test("the key travels in the header, never in the address", async () => {
    const urls: string[] = [];
    useFetch(async (url) => {
      urls.push(url);
      return new Response("", { status: 500 });
    });
    const stop = openStream("/api/stream", () => {}, () => {});
    await vi.advanceTimersByTimeAsync(0);
    stop();
    expect(urls).toEqual(["http://127.0.0.1:9/api/stream"]);
    expect((inits[0].headers as Record<string, string>).Authorization).toBe("Bearer cv_k");
  });

  test("a reconnect after the key was renewed sends the new key", async () => {
    useFetch(async () => new Response("", { status: 503 }));
    const stop = openStream("/api/stream", () => {}, () => {});
    await vi.advanceTimersByTimeAsync(0);
    localStorage.setItem("cv.connections", JSON.stringify([{ id: "s1", name: "n", url: "http://127.0.0.1:9", token: "cv_new", kind: "server" }]));
    await vi.advanceTimersByTimeAsync(1000);
    stop();
    const keys = inits.map((i) => (i.headers as Record<string, string>).Authorization);
    expect(keys).toEqual(["Bearer cv_k", "Bearer cv_new"]);
  });

  test("stop aborts the open request and ends the loop", async () => {
    useFetch((_url, init) => {
      const body = new ReadableStream<Uint8Array>({
        start(c) {
          init.signal!.addEventListener("abort", () => c.error(new DOMException("aborted", "AbortError")));
        },
      });
      return Promise.resolve(new Response(body, { status: 200 }));
    });
    const states: boolean[] = [];
    const stop = openStream("/api/stream", () => {}, (c) => states.push(c));
    await vi.advanceTimersByTimeAsync(0);
    expect(states).toEqual([true]);
    stop();
    expect(inits[0].signal!.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(times).toHaveLength(1);
    expect(states).toEqual([true, false]);
  });

  test("a block past the limit ends the connection, which reopens after the normal delay", async () => {
    const line = "x".repeat(256 * 1024);
    useFetch(async (_url, init) => {
      const body = new ReadableStream<Uint8Array>({
        pull(c) {
          if (init.signal!.aborted) c.close();
          else c.enqueue(enc.encode("data: " + line));
        },
      });
      return new Response(body, { status: 200 });
    });
    const states: boolean[] = [];
    const got: unknown[] = [];
    const stop = openStream("/api/stream", (m) => got.push(m), (c) => states.push(c));
    await vi.advanceTimersByTimeAsync(0);
    expect(states).toEqual([true, false]);
    expect(inits[0].signal!.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    stop();
    expect(gaps()).toEqual([1000]);
    expect(got).toEqual([]);
  });

  test("stop during the wait prevents the next attempt", async () => {
    useFetch(async () => new Response("", { status: 503 }));
    const stop = openStream("/api/stream", () => {}, () => {});
    await vi.advanceTimersByTimeAsync(500);
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(times).toHaveLength(1);
  });

  test("no active connection: nothing is sent", async () => {
    localStorage.removeItem("cv.active");
    useFetch(async () => new Response(""));
    const stop = openStream("/api/stream", () => {}, () => {});
    await vi.advanceTimersByTimeAsync(5000);
    stop();
    expect(times).toHaveLength(0);
  });
});
