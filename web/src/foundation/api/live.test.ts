import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import type { QueryKey } from "@tanstack/react-query";
import { createBatcher, liveEffects, toLiveEvent, useLiveStream } from "./live";
import { queryClient } from "./client";
import * as notices from "../display/notices";

const none = { hasData: () => false, visible: true };
const ev = (type: string, data: Record<string, unknown> = {}) => ({ type, data });

describe("event effects", () => {
  test.each([
    ["metrics", ev("metrics", { projectId: "p1" }), none, { slow: [["overview"], ["project", "p1"]], fast: [] }],
    [
      "collector with a server",
      ev("collector", { projectId: "p1", id: "col_1", serverId: "srv_1" }),
      none,
      { slow: [["overview"], ["project", "p1"], ["monitor-history", "col_1"], ["cpu-history", "p1"], ["servers"]], fast: [] },
    ],
    ["collector without ids refreshes whole names", ev("collector", {}), none, { slow: [["overview"], ["project"], ["monitor-history"], ["cpu-history"]], fast: [] }],
    ["task", ev("task", { projectId: "p2" }), none, { slow: [], fast: [["overview"], ["project", "p2"], ["tasks", "p2"]] }],
    ["alert, second firing", ev("alert", { projectId: "p1", status: "firing", count: 2, title: "CPU" }), none, { slow: [], fast: [["overview"], ["alerts"], ["project", "p1"]] }],
    ["alert resolved", ev("alert", { status: "resolved", count: 1, title: "CPU" }), none, { slow: [], fast: [["overview"], ["alerts"], ["project"]] }],
    [
      "alert, first firing",
      ev("alert", { projectId: "p1", status: "firing", count: 1, title: "CPU 过高" }),
      none,
      {
        slow: [],
        fast: [["overview"], ["alerts"], ["project", "p1"]],
        notice: "告警：CPU 过高",
        opens: "/projects/p1/alerts",
        desktop: { key: "alert:CPU 过高", body: "告警：CPU 过高", path: "/projects/p1/alerts" },
      },
    ],
    [
      "alert without a project, first firing",
      ev("alert", { status: "firing", count: 1, title: "CPU 过高" }),
      none,
      {
        slow: [],
        fast: [["overview"], ["alerts"], ["project"]],
        notice: "告警：CPU 过高",
        opens: "/alerts",
        desktop: { key: "alert:CPU 过高", body: "告警：CPU 过高", path: "/alerts" },
      },
    ],
    ["changed external keys", ev("changed", { kind: "external-keys" }), none, { slow: [], fast: [["external-keys"]] }],
    ["changed", ev("changed", { kind: "settings" }), none, { slow: [], fast: [["overview"], ["project"], ["servers"], ["channels"], ["settings"], ["alerts"]] }],
    ["activity", ev("activity"), none, { slow: [], fast: [] }],
    ["unknown", ev("who-knows"), none, { slow: [], fast: [] }],
  ])("%s", (_n, event, ctx, want) => expect(liveEffects(event, ctx)).toEqual(want));

  test("held live readings spare the project (only while visible) and the servers list", () => {
    const held = (key: QueryKey) => key[0] === "live-project" || key[0] === "live-server";
    const data = { projectId: "p1", id: "c", serverId: "srv_1" };
    expect(liveEffects(ev("collector", data), { hasData: held, visible: true }).slow).toEqual([["overview"], ["monitor-history", "c"], ["cpu-history", "p1"]]);
    expect(liveEffects(ev("metrics", data), { hasData: held, visible: false }).slow).toEqual([["overview"], ["project", "p1"]]);
  });

  test.each([null, "x", [], { data: {} }, { type: 3 }])("%j is no event", (msg) => expect(toLiveEvent(msg)).toBeNull());
  test("an event without data reads as empty data", () => expect(toLiveEvent({ type: "task" })).toEqual({ type: "task", data: {} }));
});

describe("batcher", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("one flush per window, each key once", () => {
    const flushes: QueryKey[][] = [];
    const b = createBatcher(600, (keys) => flushes.push(keys));
    b.add(["overview"]);
    vi.advanceTimersByTime(300);
    b.add(["overview"]);
    b.add(["project", "p1"]);
    vi.advanceTimersByTime(299);
    expect(flushes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(flushes).toEqual([[["overview"], ["project", "p1"]]]);
    b.add(["overview"]);
    vi.advanceTimersByTime(600);
    expect(flushes).toHaveLength(2);
  });

  test("dropping keys leaves the others to flush", () => {
    const flushes: QueryKey[][] = [];
    const b = createBatcher(5000, (keys) => flushes.push(keys));
    b.add(["overview"]);
    b.add(["project", "p1"]);
    b.drop([["overview"], ["alerts"]]);
    vi.advanceTimersByTime(5000);
    expect(flushes).toEqual([[["project", "p1"]]]);
    b.add(["overview"]);
    b.drop([["overview"]]);
    vi.advanceTimersByTime(5000);
    expect(flushes[1]).toEqual([]);
  });

  test("keys of every form are told apart, and repeats held once", () => {
    const flushes: QueryKey[][] = [];
    const b = createBatcher(600, (keys) => flushes.push(keys));
    const keys: QueryKey[] = [["project"], ["project", "p1"], ["project", 1], ["project", "1"], ["project", { a: 1 }], ["project", '["project",{"a":1}]'], ["project\0p1"]];
    for (const k of keys) b.add(k);
    b.add(["project", "p1"]);
    b.add(["project", { a: 1 }]);
    b.drop([["project", 1]]);
    vi.advanceTimersByTime(600);
    expect(flushes).toHaveLength(1);
    expect(flushes[0]).toHaveLength(keys.length - 1);
    expect(flushes[0]).toEqual(expect.arrayContaining(keys.filter((k) => k[1] !== 1)));
  });

  test("cancel drops the held keys", () => {
    const flush = vi.fn();
    const b = createBatcher(600, flush);
    b.add(["overview"]);
    b.cancel();
    vi.advanceTimersByTime(5000);
    expect(flush).not.toHaveBeenCalled();
  });
});

describe("useLiveStream", () => {
  let send: (text: string) => void;
  let invalidated: { key: QueryKey; cancelRefetch?: boolean }[];

  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    localStorage.setItem("cv.connections", JSON.stringify([{ id: "s1", name: "n", url: "http://127.0.0.1:9", token: "k", kind: "server" }]));
    localStorage.setItem("cv.active", "s1");
    const enc = new TextEncoder();
    vi.stubGlobal("fetch", vi.fn(async (_u: string, init: RequestInit) => {
      const body = new ReadableStream<Uint8Array>({
        start(c) {
          send = (t) => c.enqueue(enc.encode(t));
          init.signal!.addEventListener("abort", () => c.error(new DOMException("aborted", "AbortError")));
        },
      });
      return new Response(body, { status: 200 });
    }));
    invalidated = [];
    vi.spyOn(queryClient, "invalidateQueries").mockImplementation(async (filters?: any, options?: any) => {
      invalidated.push({ key: filters.queryKey, cancelRefetch: options?.cancelRefetch });
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const emit = (msg: unknown) => send("data: " + JSON.stringify(msg) + "\n\n");

  test("reports the connection and batches ten metrics events into one overview refresh", async () => {
    const { result, unmount } = renderHook(() => useLiveStream());
    expect(result.current.connected).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.connected).toBe(true);
    for (let i = 0; i < 10; i++) {
      emit({ type: "metrics", data: { projectId: "p1" } });
      await act(() => vi.advanceTimersByTimeAsync(400));
    }
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(invalidated.filter((i) => i.key[0] === "overview")).toEqual([{ key: ["overview"], cancelRefetch: false }]);
    unmount();
  });

  test("a fast refresh spares the slow batch the keys it already refreshed", async () => {
    const { unmount } = renderHook(() => useLiveStream());
    await act(() => vi.advanceTimersByTimeAsync(0));
    emit({ type: "metrics", data: { projectId: "p1" } });
    emit({ type: "task", data: { projectId: "p1", id: "t1" } });
    await act(() => vi.advanceTimersByTimeAsync(6000));
    const keys = invalidated.map((i) => JSON.stringify(i.key));
    expect(keys.filter((k) => k === '["overview"]')).toHaveLength(1);
    expect(keys.filter((k) => k === '["project","p1"]')).toHaveLength(1);
    unmount();
  });

  test("first firing shows the alert notice; a repeat only refreshes", async () => {
    const notify = vi.spyOn(notices, "notify");
    const { unmount } = renderHook(() => useLiveStream());
    await act(() => vi.advanceTimersByTimeAsync(0));
    emit({ type: "alert", data: { status: "firing", count: 2, title: "磁盘将满" } });
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(invalidated.map((i) => i.key)).toEqual([["overview"], ["alerts"], ["project"]]);
    expect(notify).not.toHaveBeenCalled();
    emit({ type: "alert", data: { status: "firing", count: 1, title: "磁盘将满" } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(notify).toHaveBeenCalledWith("告警：磁盘将满", "error", expect.objectContaining({ onPress: expect.any(Function) }));
    // The same event again is not skipped as a repeat: its notice shows again.
    emit({ type: "alert", data: { status: "firing", count: 1, title: "磁盘将满" } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(notify).toHaveBeenCalledTimes(2);
    unmount();
  });

  test("held live readings spare the project only while the page is shown, following it as it hides and returns", async () => {
    const setShown = (state: "visible" | "hidden") => {
      Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    queryClient.setQueryData(["live-project", "p1"], { total: 1 });
    const { unmount } = renderHook(() => useLiveStream());
    try {
      await act(() => vi.advanceTimersByTimeAsync(0));
      const slowKeys = async () => {
        invalidated = [];
        emit({ type: "metrics", data: { projectId: "p1" } });
        await act(() => vi.advanceTimersByTimeAsync(5000));
        return invalidated.map((i) => i.key);
      };
      expect(await slowKeys()).toEqual([["overview"]]);
      setShown("hidden");
      expect(await slowKeys()).toEqual([["overview"], ["project", "p1"]]);
      setShown("visible");
      expect(await slowKeys()).toEqual([["overview"]]);
    } finally {
      unmount();
      Reflect.deleteProperty(document, "visibilityState");
      queryClient.removeQueries({ queryKey: ["live-project"] });
    }
  });

  // A repeat of an event is skipped only while what it added is still held and nothing it depends on changed.
  const task = { type: "task", data: { projectId: "p1", id: "t1" } };
  const collector = { type: "collector", data: { projectId: "p1", id: "c1" } };
  test.each([
    ["after the fast flush", task, async () => void (await vi.advanceTimersByTimeAsync(600)), ["tasks", "p1"]],
    ["after the slow flush", collector, async () => void (await vi.advanceTimersByTimeAsync(5000)), ["cpu-history", "p1"]],
    ["once held readings are gone", collector, async () => queryClient.removeQueries({ queryKey: ["live-project"] }), ["project", "p1"]],
    [
      "once the page hides",
      collector,
      async () => {
        Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      },
      ["project", "p1"],
    ],
  ])("an event repeated %s refreshes again", async (_when, event, change, key) => {
    queryClient.setQueryData(["live-project", "p1"], { total: 1 });
    const { unmount } = renderHook(() => useLiveStream());
    try {
      await act(() => vi.advanceTimersByTimeAsync(0));
      emit(event);
      emit(event);
      await act(() => vi.advanceTimersByTimeAsync(0));
      await act(change);
      invalidated = [];
      emit(event);
      await act(() => vi.advanceTimersByTimeAsync(5000));
      expect(invalidated.map((i) => i.key)).toContainEqual(key);
    } finally {
      unmount();
      Reflect.deleteProperty(document, "visibilityState");
      queryClient.removeQueries({ queryKey: ["live-project"] });
    }
  });

  test("leaving the frame stops the stream and the pending batch", async () => {
    const { unmount } = renderHook(() => useLiveStream());
    await act(() => vi.advanceTimersByTimeAsync(0));
    emit({ type: "metrics", data: {} });
    await act(() => vi.advanceTimersByTimeAsync(0));
    unmount();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(invalidated).toEqual([]);
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});
