import { describe, expect, test } from "vitest";
import { createRecords } from "../demo/records";
import { laneChain, resourceChains, resourceState } from "./chain";
import type { ResourceRecord } from "./types";

const r = (id: string, kind: string, upstream?: string): ResourceRecord => ({ id, kind, name: id, upstream });
const ids = (chains: ResourceRecord[][]) => chains.map((c) => c.map((x) => x.id).join(">"));

describe("resource chains", () => {
  test("starts in kind order, longest chain first, ties keep that order", () => {
    const chains = resourceChains([r("srv", "server"), r("be", "backend", "db"), r("db", "database"), r("cdn", "cdn", "fe"), r("fe", "frontend", "be")]);
    expect(ids(chains)).toEqual(["cdn>fe>be>db", "srv"]);
  });

  test("two chains meeting: the second stops at the resource already placed", () => {
    const chains = resourceChains([r("b", "backend", "c"), r("a", "cdn", "c"), r("c", "container")]);
    expect(ids(chains)).toEqual(["a>c", "b"]);
  });

  test("a cycle leaves each of its resources as a chain of its own", () => {
    const chains = resourceChains([r("x", "backend", "y"), r("y", "backend", "x"), r("s", "server")]);
    expect(ids(chains)).toEqual(["s", "x", "y"]);
  });

  test("an upstream naming an unknown resource ends the chain", () => {
    expect(ids(resourceChains([r("a", "cdn", "gone")]))).toEqual(["a"]);
  });

  test.each([
    [["ok", "ok"], "ok"],
    [["ok", "warn"], "warn"],
    [["warn", "down", "ok"], "down"],
    [["ok", "unknown"], "unknown"],
    [[], null],
  ])("collector states %j give %s", (states, expected) => {
    const collectors = states.map((status, i) => ({ id: "c" + i, resourceId: "res", status }));
    expect(resourceState("res", [...collectors, { id: "other", resourceId: "else", status: "down" }])).toBe(expected);
  });
});

describe("lane chain on the demo projects", () => {
  const records = createRecords(1_700_000_000);
  const lane = (projectId: string) => {
    const resources = records.resources.filter((x) => x.projectIds.includes(projectId));
    const collectors = records.collectors.filter((c) => c.projectId === projectId);
    const chain = laneChain(resources, collectors);
    return [chain.nodes.map((n) => `${n.label}${n.state ? "(" + n.state + ")" : ""}`).join(" → "), chain.more];
  };

  test.each([
    ["prj_lingxi", "EdgeOne(ok) → EdgeOne(ok) → 自建(ok) → Docker · lingxi-api(ok)", 2],
    ["prj_chaoxi", "Cloudflare(ok) → Cloudflare(ok) → Cloudflare", 0],
    ["prj_beidou", "自建(ok) → Docker · beidou-gateway(ok)", 2],
    ["prj_mira", "多吉云", 2],
  ])("%s", (projectId, text, more) => {
    expect(lane(projectId)).toEqual([text, more]);
  });

  test("tooltips name the kind and the resource; no resources reads as an empty chain", () => {
    const chain = laneChain([{ id: "x", kind: "container", provider: "docker", name: "api", container: "" }], []);
    expect(chain.nodes[0]).toMatchObject({ label: "Docker · api", tooltip: "容器 · api", state: null });
    expect(laneChain(undefined, undefined)).toEqual({ nodes: [], more: 0 });
  });

  test("at most five nodes, the rest counted", () => {
    const list = Array.from({ length: 8 }, (_, i) => r("n" + i, "backend", i < 7 ? "n" + (i + 1) : undefined));
    const chain = laneChain(list, []);
    expect(chain.nodes.map((n) => n.id)).toEqual(["n0", "n1", "n2", "n3", "n4"]);
    expect(chain.more).toBe(3);
  });
});
