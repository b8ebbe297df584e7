import { describe, expect, test } from "vitest";
import { assembleGraph, derivedLinks, hostOf, inferStorage, projectGraph, rollUp, serverGraph, topologyFromBoard, validTopology } from "./graph";
import type { MapNode } from "./types";

const r = (id: string, kind: string, extra: Partial<MapNode> = {}): MapNode => ({ id, kind, name: id, ...extra });

describe("topology settings", () => {
  const good = { groups: [{ name: "网站", resource_ids: ["a"] }], links: [{ from: "a", to: "b" }], show_origins: true };

  test.each<[string, unknown, boolean]>([
    ["groups and links", good, true],
    ["empty lists", { groups: [], links: [] }, true],
    ["no links", { groups: good.groups }, false],
    ["group without a name", { groups: [{ resource_ids: [] }], links: [] }, false],
    ["link without a text end", { groups: [], links: [{ from: "a", to: 3 }] }, false],
    ["not an object", "topology", false],
  ])("%s → valid %s", (_, raw, valid) => {
    expect(validTopology(raw) !== null).toBe(valid);
  });

  test("the first resources widget with a topology decides, even when it is not valid", () => {
    const board = [
      { type: "chart", config: { topology: good } },
      { type: "resources", config: {} },
      { type: "resources", config: { topology: { groups: "x" } } },
      { type: "resources", config: { topology: good } },
    ];
    expect(topologyFromBoard(board)).toBeNull();
    expect(topologyFromBoard(board.slice(3))?.show_origins).toBe(true);
  });
});

describe("storage inference", () => {
  test.each<[string, unknown, string | null]>([
    ["https://Img.Example.com./a", "", "img.example.com"],
    ["//cdn.example.com/x", "", "cdn.example.com"],
    ["bucket.cos.example.com", "", "bucket.cos.example.com"],
    ["", "", null],
    ["http://", "", null],
  ])("host of %j", (text, _, host) => {
    expect(hostOf(text)).toBe(host);
  });

  const storage = r("s", "storage", { endpoint: "https://mira-assets.cos.example.com", meta: { bucket: "Mira-Assets" } });

  test.each<[string, MapNode, MapNode[], string | null]>([
    ["named by meta.storage_id", r("d", "domain", { meta: { storage_id: "s2" } }), [storage, r("s2", "storage")], "s2"],
    ["source host equals the storage endpoint", r("c", "cdn", { meta: { source: "mira-assets.cos.example.com" } }), [storage, r("s2", "storage")], "s"],
    ["bucket equals the source's first label", r("d", "domain", { meta: { source: "https://mira-assets.other.example.net" } }), [storage, r("s2", "storage")], "s"],
    ["own host among the storage's custom domains", r("d", "domain", { endpoint: "img.mira.example.com" }), [r("s3", "storage", { meta: { domains: "a.example.com, img.mira.example.com;b.example.com" } }), storage], "s3"],
    ["two matches are no match", r("c", "cdn", { meta: { source: "mira-assets.cos.example.com" } }), [storage, { ...storage, id: "copy" }], null],
    ["no storage at all", r("d", "domain", { meta: { source: "x.example.com" } }), [r("f", "frontend")], null],
  ])("%s", (_, res, others, expected) => {
    expect(inferStorage(res, [res, ...others])?.id ?? null).toBe(expected);
  });

  test("with one storage among two resources, the project's own host picks it", () => {
    const d = r("d", "domain", { endpoint: "mira.example.com" });
    const s = r("s", "storage");
    expect(inferStorage(d, [d, s], "mira.example.com")?.id).toBe("s");
    expect(inferStorage(d, [d, s], "Mira 官网")).toBeNull();
    expect(inferStorage(d, [d, s, r("x", "frontend")], "mira.example.com")).toBeNull();
  });

  test("derived links: upstream first, then storage for entry points, never back along the storage's own upstream", () => {
    const res = [
      r("fe", "frontend", { upstream: "api" }),
      r("api", "backend"),
      r("d", "domain", { meta: { source: "mira-assets.cos.example.com" } }),
      r("loop", "cdn", { meta: { source: "mira-assets.cos.example.com" } }),
      { ...storage, upstream: "loop" },
      r("ghost", "backend", { upstream: "gone" }),
    ];
    // Two entry points point at the same storage; its own upstream forbids the second.
    expect(derivedLinks(res)).toEqual([
      { from: "fe", to: "api" },
      { from: "d", to: "s" },
      { from: "s", to: "loop" },
    ]);
  });
});

describe("graph assembly", () => {
  test("without settings: one group 项目 holding every resource", () => {
    const g = projectGraph([r("a", "frontend", { upstream: "b" }), r("b", "backend")], null);
    expect(g.groups).toEqual([{ name: "项目", ids: ["a", "b"] }]);
    expect(g.edges).toEqual([{ from: "a", to: "b" }]);
  });

  test("nodes come from groups, then links; links to unknown resources are dropped", () => {
    const g = assembleGraph(
      [r("a", "cdn"), r("b", "frontend"), r("c", "backend")],
      [{ name: "网站", resource_ids: ["b", "gone"] }],
      [
        { from: "a", to: "b", label: "回源" },
        { from: "b", to: "gone" },
      ],
    );
    expect([...g.nodes.keys()]).toEqual(["b", "a"]);
    expect(g.groups).toEqual([{ name: "网站", ids: ["b"] }]);
    expect(g.edges).toEqual([{ from: "a", to: "b", label: "回源" }]);
  });

  test("CDNs with the same source share one origin node between them and their upstream", () => {
    const cdn1 = r("c1", "cdn", { meta: { source: "origin.example.com" }, projectIds: ["p1"] });
    const cdn2 = r("c2", "cdn", { meta: { source: "origin.example.com" }, projectIds: ["p2"] });
    const fe = r("fe", "frontend", { projectIds: ["p1", "p2"] });
    const g = assembleGraph(
      [cdn1, cdn2, fe],
      [],
      [
        { from: "c1", to: "fe", label: "加速" },
        { from: "c2", to: "fe" },
      ],
      true,
    );
    const origin = g.nodes.get("origin:origin.example.com")!;
    expect(origin).toMatchObject({ name: "回源地址", kind: "origin", endpoint: "origin.example.com", provider: "" });
    expect(origin.projectIds!.sort()).toEqual(["p1", "p2"]);
    expect(g.edges).toEqual([
      { from: "c1", to: "origin:origin.example.com", label: "加速" },
      { from: "origin:origin.example.com", to: "fe" },
      { from: "c2", to: "origin:origin.example.com" },
    ]);
  });

  test("a link's own showOrigin splits it without the settings flag; CDNs without a source stay direct", () => {
    const g = assembleGraph(
      [r("c", "cdn", { meta: { source: "o.example.com" } }), r("n", "cdn"), r("fe", "frontend")],
      [],
      [
        { from: "c", to: "fe", showOrigin: true },
        { from: "n", to: "fe", showOrigin: true },
      ],
    );
    expect(g.edges.map((e) => e.from + ">" + e.to)).toEqual(["c>origin:o.example.com", "origin:o.example.com>fe", "n>fe"]);
  });

  test("a server graph merges projects: no entry kinds, topology links win over upstream, edges once", () => {
    const shared = r("ct", "container", { container: "api", serverId: "hk" });
    const g = serverGraph([
      { id: "p1", name: "灵犀", resources: [r("be", "backend", { upstream: "ct" }), shared, r("cdn", "cdn", { upstream: "be" })] },
      { id: "p2", name: "北斗", resources: [shared, r("gw", "backend", { upstream: "ct" })], topology: { links: [] } },
      { id: "p3", resources: [r("be", "backend", { upstream: "ct" }), shared] },
    ]);
    expect([...g.nodes.keys()]).toEqual(["be", "ct", "gw"]);
    expect(g.edges).toEqual([{ from: "be", to: "ct" }]);
    expect(g.groups).toEqual([
      { name: "灵犀", ids: ["be", "ct"] },
      { name: "北斗", ids: ["ct", "gw"] },
      { name: "p3", ids: ["be", "ct"] },
    ]);
  });

  test.each<[string[], string | null]>([
    [[], null],
    [["ok", "down", "warn"], "down"],
    [["ok", "warn"], "warn"],
    [["ok", "ok"], "ok"],
    [["ok", "unknown"], "unknown"],
  ])("collector roll-up of %j → %s", (states, lamp) => {
    expect(rollUp("x", states.map((status, i) => ({ id: "c" + i, resourceId: "x", status })))).toBe(lamp);
  });
});
