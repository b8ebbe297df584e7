import { describe, expect, test } from "vitest";
import { flowColumns, flowLayout } from "./flowLayout";
import { assembleGraph, projectGraph, serverGraph } from "./graph";
import type { MapGraph, MapLayout, MapNode, PlacedNode } from "./types";
import { wallColumn, wallGeometry, wallLayout } from "./wallLayout";

const node = (id: string, kind: string, extra: Partial<MapNode> = {}): MapNode => ({ id, kind, name: id, provider: "self", ...extra });

/** Start and end point of an edge path (first "M", last pair of numbers). */
function ends(d: string) {
  const nums = d.match(/-?\d+(\.\d+)?/g)!.map(Number);
  return { sx: nums[0], sy: nums[1], ex: nums[nums.length - 2], ey: nums[nums.length - 1] };
}
const at = (l: MapLayout, id: string): PlacedNode => l.nodes.find((n) => n.id === id)!;

describe("flow layout", () => {
  // CDN → front end → back end → container, linked through `upstream`.
  const chain = [
    node("cdn", "cdn", { endpoint: "https://www.example.com/", upstream: "fe" }),
    node("fe", "frontend", { upstream: "be" }),
    node("be", "backend", { upstream: "ct" }),
    node("ct", "container", { container: "api" }),
  ];

  test("a four-step chain gets four columns, container leftmost and CDN rightmost, arrows toward the CDN", () => {
    const graph = projectGraph(chain, null);
    expect(flowColumns(graph)).toEqual([["ct"], ["be"], ["fe"], ["cdn"]]);
    const l = flowLayout({ graph, width: 1000, disks: 0, grid: false });
    const xs = ["ct", "be", "fe", "cdn"].map((id) => at(l, id).x);
    expect([...xs].sort((a, b) => a - b)).toEqual(xs);
    expect(l.natural).toBe(false);
    expect(l.edges).toHaveLength(3);
    for (const e of l.edges) {
      const { sx, ex, sy, ey } = ends(e.d);
      const to = at(l, e.to);
      const from = at(l, e.from);
      // Leaves the right side of the upstream card and stops 1 px before the dependent card.
      expect(sx).toBeCloseTo(to.x + to.w, 0);
      expect(ex).toBeCloseTo(from.x - 1, 0);
      expect(ex).toBeGreaterThan(sx);
      expect(sy).toBeCloseTo(to.y + l.nodeHeight / 2, 0);
      expect(ey).toBeCloseTo(from.y + l.nodeHeight / 2, 0);
    }
    // Fits the width it was given: four columns of equal width and equal gaps.
    expect(l.width).toBeLessThanOrEqual(1000);
  });

  test("two columns or fewer keep their natural width and the taller cards of containers", () => {
    const l = flowLayout({ graph: projectGraph(chain.slice(2), null), width: 1200, disks: 0, grid: false });
    expect(l.natural).toBe(true);
    expect(l.nodeHeight).toBe(108);
    expect(at(l, "be").x - at(l, "ct").x).toBe(at(l, "ct").w + 44);
  });

  test("links more than one column apart run orthogonally below the upstream card", () => {
    const links = [
      { from: "cdn", to: "fe" },
      { from: "fe", to: "be" },
      { from: "be", to: "ct" },
      { from: "cdn", to: "ct", label: "直连" },
    ];
    const graph = assembleGraph(chain, [{ name: "网站", resource_ids: ["cdn"] }], links);
    const l = flowLayout({ graph, width: 1000, disks: 0, grid: false });
    const long = l.edges.find((e) => e.from === "cdn" && e.to === "ct")!;
    expect(long.label).toBe("直连");
    const ct = at(l, "ct");
    const ys = long.d.match(/-?\d+(\.\d+)?/g)!.map(Number).filter((_, i) => i % 2 === 1);
    expect(Math.max(...ys)).toBeCloseTo(ct.y + l.nodeHeight + 7, 0);
    expect(l.height).toBeGreaterThanOrEqual(ct.y + l.nodeHeight + 9);
    // Neighbouring columns are joined by a single curve.
    expect(l.edges.find((e) => e.from === "be")!.d).toMatch(/^M[\d. ]+C[\d. ]+$/);
  });

  test("a server frame is split into one frame per card when a foreign card sits inside its box", () => {
    // web (hk) → gateway (no server) → db (hk): the gateway lies between the two hk cards.
    const split = [
      node("web", "backend", { serverId: "hk", upstream: "gw" }),
      node("gw", "backend", { upstream: "db" }),
      node("db", "database", { serverId: "hk" }),
    ];
    const l = flowLayout({ graph: projectGraph(split, null), width: 1000, disks: 0, grid: false });
    const hk = l.frames.filter((f) => f.ref === "hk");
    expect(hk.map((f) => f.nodeIds)).toEqual([["db"], ["web"]]);
    for (const f of hk) {
      const n = at(l, f.nodeIds[0]);
      expect(f.x).toBe(n.x - 11);
      expect(f.x + f.w).toBe(n.x + n.w + 11);
    }

    // The same cards with the middle one on the server too share one frame.
    const joined = split.map((r) => (r.id === "gw" ? { ...r, serverId: "hk" } : r));
    const l2 = flowLayout({ graph: projectGraph(joined, null), width: 1000, disks: 0, grid: false });
    expect(l2.frames.map((f) => f.nodeIds.sort())).toEqual([["db", "gw", "web"]]);
  });

  test("frames leave CDNs, domains and origins out, and the header grows with the disks", () => {
    const res = [node("cdn", "cdn", { serverId: "hk", upstream: "api" }), node("api", "backend", { serverId: "hk" })];
    const l = flowLayout({ graph: projectGraph(res, null), width: 900, disks: 4, grid: false });
    expect(l.frames.map((f) => f.nodeIds)).toEqual([["api"]]);
    // Natural width: M = 180 < 200, so 56 + 6 × (4 − 2).
    expect(l.frames[0].header).toBe(68);
    expect(at(l, "api").y).toBe(68);
  });

  test("rows follow the neighbours of the placed column", () => {
    // Two back ends, each with its own front end listed in the opposite order.
    const res = [
      node("fa", "frontend", { upstream: "b2" }),
      node("fb", "frontend", { upstream: "b1" }),
      node("b1", "backend"),
      node("b2", "backend"),
    ];
    const l = flowLayout({ graph: projectGraph(res, null), width: 800, disks: 0, grid: false });
    expect(at(l, "fb").y).toBe(at(l, "b1").y);
    expect(at(l, "fa").y).toBe(at(l, "b2").y);
  });

  test("a server map without links deals its cards into columns of at least 174 px", () => {
    const graph = serverGraph([
      { id: "p", name: "项目一", resources: ["a", "b", "c", "d", "e", "f"].map((id) => node(id, "container", { container: id, serverId: "hk" })), topology: { links: [] } },
    ]);
    const l = flowLayout({ graph, width: 700, disks: 0, grid: true });
    const columns = new Set(l.nodes.map((n) => n.x));
    expect(columns.size).toBe(4);
    const xs = [...columns].sort((a, b) => a - b);
    expect(xs[1] - xs[0]).toBeGreaterThanOrEqual(174);
    expect(l.frames).toEqual([]);
  });

  test("an empty graph lays out nothing", () => {
    const l = flowLayout({ graph: assembleGraph([], [], []), width: 800, disks: 0, grid: false });
    expect(l.nodes).toEqual([]);
    expect(l.width).toBe(0);
  });
});

describe("four-column wall layout", () => {
  const graphOf = (nodes: MapNode[], links: [string, string][]): MapGraph =>
    assembleGraph(nodes, [{ name: "p", resource_ids: nodes.map((n) => n.id) }], links.map(([from, to]) => ({ from, to })));

  test.each<[string, MapNode, [string, string][], MapNode[], number]>([
    ["storage", node("x", "storage"), [], [], 0],
    ["server", node("x", "server"), [], [], 0],
    ["origin", node("x", "origin"), [], [], 2],
    ["frontend", node("x", "frontend"), [], [], 3],
    ["frontend in a container", node("x", "frontend", { container: "web" }), [], [], 1],
    ["container", node("x", "container"), [], [], 1],
    ["domain with role api", node("x", "domain", { meta: { role: "API" } }), [], [], 2],
    ["cdn with role public", node("x", "cdn", { meta: { role: "public" } }), [], [], 3],
    ["cdn in front of storage", node("x", "cdn"), [["x", "s"]], [node("s", "storage")], 3],
    ["domain fed by a front end", node("x", "domain"), [["f", "x"]], [node("f", "frontend")], 2],
    ["domain named api-", node("x", "domain", { endpoint: "https://api-hk.example.com" }), [], [], 2],
    ["domain with api inside a word", node("x", "domain", { endpoint: "rapid.example.com" }), [], [], 3],
  ])("%s", (_, n, links, others, column) => {
    expect(wallColumn(n, graphOf([n, ...others], links))).toBe(column);
  });

  test("a chain spreads over its columns left to right, with headings only for shown columns", () => {
    const nodes = [
      node("cdn", "cdn", { meta: { role: "entry" }, provider: "edgeone" }),
      node("api", "domain", { meta: { role: "api" }, provider: "edgeone" }),
      node("ct", "container", { container: "api", serverId: "hk" }),
      node("db", "database", { serverId: "hk" }),
    ];
    const l = wallLayout({ graph: graphOf(nodes, [["cdn", "api"], ["api", "ct"], ["ct", "db"]]), width: 1400, disks: 2 });
    expect(l.headings.map((h) => h.title)).toEqual(["数据与存储", "后端与容器", "后端域名", "用户入口"]);
    const x = (id: string) => l.nodes.find((n) => n.id === id)!.x;
    expect(x("db")).toBeLessThan(x("ct"));
    expect(x("ct")).toBeLessThan(x("api"));
    expect(x("api")).toBeLessThan(x("cdn"));
    // One server frame across columns 0 and 1, and a provider frame per entry column.
    const server = l.frames.filter((f) => f.kind === "server");
    expect(server.map((f) => f.nodeIds.sort())).toEqual([["ct", "db"]]);
    expect(l.frames.filter((f) => f.kind === "provider").map((f) => f.key)).toEqual(["provider:2:domain:edgeone", "provider:3:cdn:edgeone"]);
    const ct = l.nodes.find((n) => n.id === "ct")!;
    expect(ct.y).toBe(26 + 47);
    expect(ct.h).toBe(92);

    // Without a back-end domain its column and heading go; the entry column moves in beside the back ends.
    const three = wallLayout({ graph: graphOf([nodes[0], nodes[2], nodes[3]], [["cdn", "ct"], ["ct", "db"]]), width: 1400, disks: 2 });
    expect(three.headings.map((h) => h.title)).toEqual(["数据与存储", "后端与容器", "用户入口"]);
    expect(three.headings[2].x).toBe(three.nodes.find((n) => n.id === "cdn")!.x);
  });

  test("the last server's frame steps around free data cards below it", () => {
    const nodes = [
      node("db", "database", { serverId: "hk" }),
      node("c1", "container", { container: "a", serverId: "hk" }),
      node("c2", "container", { container: "b", serverId: "hk" }),
      node("free", "storage"),
    ];
    const l = wallLayout({ graph: graphOf(nodes, []), width: 1200, disks: 0 });
    const frame = l.frames.find((f) => f.kind === "server")!;
    expect(frame.outline).toMatch(/^M.*Z$/);
    const db = l.nodes.find((n) => n.id === "db")!;
    const free = l.nodes.find((n) => n.id === "free")!;
    // The free card continues 10 below the step, which is 9 below the database.
    expect(free.y).toBe(db.y + db.h + 9 + 10);
    expect(free.y).toBeLessThan(frame.y + frame.h);
  });

  test("column geometry keeps widths between 150 and 420 and gaps of at least 30", () => {
    expect(wallGeometry(1, 600)).toEqual({ X: 380, Z: 0 });
    const g = wallGeometry(4, 1000);
    expect(g.Z).toBeGreaterThanOrEqual(30);
    expect(g.X).toBe(Math.floor((1000 - (3 * g.Z + 18)) / 4));
    expect(wallGeometry(4, 300).X).toBe(150);
  });
});
