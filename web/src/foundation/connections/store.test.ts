import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import {
  DEMO_CONNECTION,
  enterConnection,
  getActiveConnection,
  leaveConnection,
  listConnections,
  removeConnection,
  removeWithUndo,
  saveConnection,
  setActive,
  updateConnection,
  useActiveConnection,
} from "./store";
import { queryClient } from "../api/client";

const NOW = 1_750_000_000;
const rec = (id: string, url: string, extra: Record<string, unknown> = {}) => ({ id, name: id, url, token: "cv_" + id, kind: "server", ...extra });
const stored = () => JSON.parse(localStorage.getItem("cv.connections") ?? "null");

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW * 1000);
});
afterEach(() => vi.useRealTimers());

describe("reading", () => {
  test.each([
    ["missing", null],
    ["not JSON", "{oops"],
    ["an object", '{"id":"a"}'],
    ["a string", '"x"'],
    ["null", "null"],
  ])("%s storage → empty list", (_n, text) => {
    if (text !== null) localStorage.setItem("cv.connections", text);
    expect(listConnections()).toEqual([]);
  });

  test("garbage entries are skipped, good ones kept", () => {
    localStorage.setItem("cv.connections", JSON.stringify([null, 3, "x", { id: 1 }, { id: "a" }, rec("b", "http://b")]));
    expect(listConnections().map((c) => c.id)).toEqual(["b"]);
  });

  test("expired records are left out and storage stays as it was", () => {
    const text = JSON.stringify([
      rec("old", "http://old", { expiresAt: NOW }),
      rec("live", "http://live", { expiresAt: NOW + 1 }),
      rec("bad", "http://bad", { expiresAt: "soon" }),
      rec("plain", "http://plain"),
    ]);
    localStorage.setItem("cv.connections", text);
    expect(listConnections().map((c) => c.id)).toEqual(["live", "plain"]);
    expect(localStorage.getItem("cv.connections")).toBe(text);
  });

  test.each([
    ["absent", null, null],
    ["demo", "demo", "demo"],
    ["saved", "live", "live"],
    ["expired", "old", null],
    ["unknown", "nope", null],
  ])("active %s", (_n, active, want) => {
    localStorage.setItem("cv.connections", JSON.stringify([rec("old", "http://old", { expiresAt: NOW - 5 }), rec("live", "http://live")]));
    if (active !== null) localStorage.setItem("cv.active", active);
    expect(getActiveConnection()?.id ?? null).toBe(want);
  });

  test("the demo connection is never stored", () => {
    setActive("demo");
    expect(getActiveConnection()).toEqual({ id: "demo", name: "演示数据", url: "demo://", token: "", kind: "demo" });
    expect(localStorage.getItem("cv.connections")).toBeNull();
    expect(DEMO_CONNECTION.kind).toBe("demo");
  });
});

describe("writing", () => {
  test("a new server gets an 8-character id and goes last", () => {
    localStorage.setItem("cv.connections", JSON.stringify([rec("a", "http://a")]));
    const c = saveConnection({ name: "香港", url: "http://hk:7241", token: "cv_x" });
    expect(c).toEqual({ id: expect.stringMatching(/^[0-9a-z]{8}$/), name: "香港", url: "http://hk:7241", token: "cv_x", kind: "server" });
    expect(stored().map((r: { id: string }) => r.id)).toEqual(["a", c.id]);
  });

  test("same url keeps the id, moves last, drops fields not given again and prunes expired", () => {
    localStorage.setItem("cv.connections", JSON.stringify([
      rec("keep", "http://hk:7241", { expiresAt: NOW + 100 }),
      rec("gone", "http://gone", { expiresAt: NOW - 1 }),
      rec("b", "http://b"),
    ]));
    const c = saveConnection({ name: "新名", url: "http://hk:7241", token: "cv_new" });
    expect(c.id).toBe("keep");
    expect(stored()).toEqual([rec("b", "http://b"), { id: "keep", name: "新名", url: "http://hk:7241", token: "cv_new", kind: "server" }]);
  });

  test("url match is exact", () => {
    localStorage.setItem("cv.connections", JSON.stringify([rec("a", "http://hk:7241")]));
    expect(saveConnection({ name: "", url: "http://HK:7241", token: "t" }).id).not.toBe("a");
    expect(stored()).toHaveLength(2);
  });

  test("remove clears the active mark only for that id", () => {
    localStorage.setItem("cv.connections", JSON.stringify([rec("a", "http://a"), rec("b", "http://b")]));
    setActive("b");
    removeConnection("a");
    expect(localStorage.getItem("cv.active")).toBe("b");
    removeConnection("b");
    expect(stored()).toEqual([]);
    expect(localStorage.getItem("cv.active")).toBeNull();
  });
});

describe("undo and edit", () => {
  const seed = (...recs: object[]) => localStorage.setItem("cv.connections", JSON.stringify(recs));
  const ids = () => stored().map((c: { id: string }) => c.id);

  test.each([
    ["the first", "a", ["b", "c"]],
    ["the middle one", "b", ["a", "c"]],
    ["the last", "c", ["a", "b"]],
  ])("undo puts %s back in its place", (_n, id, after) => {
    seed(rec("a", "http://a"), rec("b", "http://b"), rec("c", "http://c"));
    const undo = removeWithUndo(id);
    expect(ids()).toEqual(after);
    undo();
    expect(ids()).toEqual(["a", "b", "c"]);
  });

  test("undo keeps its place among what changed meanwhile, and the active mark it had", () => {
    seed(rec("a", "http://a"), rec("b", "http://b"), rec("c", "http://c"));
    setActive("b");
    const undo = removeWithUndo("b");
    expect(localStorage.getItem("cv.active")).toBeNull();
    removeConnection("a");
    saveConnection({ name: "d", url: "http://d", token: "cv_d" });
    undo();
    expect(stored().map((c: { url: string }) => c.url)).toEqual(["http://b", "http://c", "http://d"]);
    expect(localStorage.getItem("cv.active")).toBe("b");
  });

  test("undo yields to a record saved again with the same url", () => {
    seed(rec("a", "http://a"), rec("b", "http://b"));
    const undo = removeWithUndo("a");
    saveConnection({ name: "again", url: "http://a", token: "cv_new" });
    undo();
    expect(stored().map((c: { name: string }) => c.name)).toEqual(["b", "again"]);
  });

  test.each([
    ["a new name keeps place and expiry", { name: "新名字", url: "http://b", token: "cv_b" }, ["a", "b", "c"], NOW + 60],
    ["a new key drops the expiry", { name: "b", url: "http://b", token: "cv_other" }, ["a", "b", "c"], undefined],
    ["a url another record holds takes its place", { name: "b", url: "http://c", token: "cv_b" }, ["a", "b"], undefined],
  ])("edit: %s", (_n, change, after, expiresAt) => {
    seed(rec("a", "http://a"), rec("b", "http://b", { expiresAt: NOW + 60 }), rec("c", "http://c"));
    expect(updateConnection("b", change)).toMatchObject({ id: "b", ...change });
    expect(ids()).toEqual(after);
    expect(stored().find((c: { id: string }) => c.id === "b")).toEqual({ id: "b", kind: "server", ...change, ...(expiresAt ? { expiresAt } : {}) });
  });

  test("editing the active server's address discards the cache and tells the root", () => {
    seed(rec("a", "http://a"));
    setActive("a");
    queryClient.setQueryData(["overview"], { old: true });
    const heard = vi.fn();
    window.addEventListener("cv-connection", heard);
    updateConnection("a", { name: "a", url: "http://a2", token: "cv_a" });
    window.removeEventListener("cv-connection", heard);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(queryClient.getQueryData(["overview"])).toBeUndefined();
  });
});

describe("entering and leaving", () => {
  test("enter: active set, cache discarded, event sent, history replaced by /", () => {
    localStorage.setItem("cv.connections", JSON.stringify([rec("a", "http://a")]));
    queryClient.setQueryData(["overview"], { from: "old server" });
    const seen: string[] = [];
    const onEvent = () => seen.push(localStorage.getItem("cv.active") ?? "");
    window.addEventListener("cv-connection", onEvent);
    const navigate = vi.fn();
    enterConnection("a", navigate);
    window.removeEventListener("cv-connection", onEvent);
    expect(seen).toEqual(["a"]);
    expect(queryClient.getQueryData(["overview"])).toBeUndefined();
    expect(navigate).toHaveBeenCalledWith("/", { replace: true });
  });

  test("enter without a router replaces the address", () => {
    window.history.pushState(null, "", "/connect");
    const len = window.history.length;
    enterConnection("demo");
    expect(window.location.pathname).toBe("/");
    expect(window.history.length).toBe(len);
  });

  test("leave: none active, cache discarded, navigate to /connect", () => {
    setActive("demo");
    queryClient.setQueryData(["servers"], []);
    const navigate = vi.fn();
    leaveConnection(navigate);
    expect(getActiveConnection()).toBeNull();
    expect(queryClient.getQueryData(["servers"])).toBeUndefined();
    expect(navigate).toHaveBeenCalledWith("/connect", { replace: false });
  });

  test("useActiveConnection follows cv-connection", () => {
    const { result } = renderHook(() => useActiveConnection());
    expect(result.current).toBeNull();
    act(() => enterConnection("demo", () => {}));
    expect(result.current?.id).toBe("demo");
    act(() => leaveConnection(() => {}));
    expect(result.current).toBeNull();
  });
});
