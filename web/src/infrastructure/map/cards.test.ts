import { describe, expect, test } from "vitest";
import {
  cardCaption,
  cardKind,
  cardLabel,
  cardTooltip,
  dockerReading,
  gitLinksOf,
  gitTooltip,
  gitWebAddress,
  kindLabel,
  serverReadings,
} from "./cards";
import type { MapNode } from "./types";

describe("Git links", () => {
  test.each<[string, string | null]>([
    ["git@git.example.com:team/api.git", "https://git.example.com/team/api"],
    ["ssh://git@git.example.com/team/api.git/", "https://git.example.com/team/api"],
    ["ssh://git.example.com:2222/team/api", "https://git.example.com:2222/team/api"],
    ["https://git.example.com/team/web.git", "https://git.example.com/team/web"],
    ["http://git.example.com/team/web", "http://git.example.com/team/web"],
    ["https://user:secret@git.example.com/team/web", null],
    ["ssh://deploy@git.example.com/team/web", null],
    ["https://git.example.com/team/web?tab=1", null],
    ["https://git.example.com/team/web#readme", null],
    ["javascript:alert(1)", null],
    ["file:///srv/repo.git", null],
    ["", null],
  ])("%s → %s", (url, web) => {
    expect(gitWebAddress(url)).toBe(web);
  });

  test("links of the map's project only, with branch and deploy in the tooltip", () => {
    const links = [
      { projectId: "p1", resourceId: "be", name: "后端服务", url: "git@git.example.com:t/api.git", headBranch: "main", head: "8dba925aa", sha: "1234567890" },
      { projectId: "p2", resourceId: "be", name: "别的项目", url: "https://git.example.com/t/x" },
      { projectId: "p1", resourceId: "be", name: "坏地址", url: "ftp://git.example.com/t/x" },
    ];
    const shown = gitLinksOf("be", links, "p1");
    expect(shown).toEqual([
      { href: "https://git.example.com/t/api", label: "打开 Git 仓库 · 后端服务", title: "后端服务 · main · 8dba925 · 已部署 1234567", branch: "main" },
    ]);
    expect(gitLinksOf("be", links).map((l) => l.label)).toHaveLength(2);
    expect(gitTooltip({ name: "web", head: "abcdef123" })).toBe("web · abcdef1 · abcdef1");
  });
});

describe("card contents", () => {
  const cdn: MapNode = { id: "c", kind: "cdn", provider: "edgeone", name: "EdgeOne 加速", endpoint: "https://lingxi.example.com/" };
  const api: MapNode = { id: "a", kind: "backend", provider: "self", name: "写作 API", endpoint: "http://10.0.0.2:8080", projectIds: ["p1", "p2"] };

  test("labels, kinds and captions", () => {
    expect(cardLabel(cdn)).toBe("lingxi.example.com");
    // A CDN is labelled with its address, so the caption does not repeat it.
    expect(cardCaption(cdn, { mode: "project", width: 200 })).toBe("EdgeOne");
    expect(cardCaption(api, { mode: "project", width: 200 })).toBe("自建 · 10.0.0.2:8080");
    expect(cardCaption(api, { mode: "project", width: 130 })).toBe("自建 · :8080");
    expect(cardCaption(api, { mode: "wall", width: 200, projectNames: { p1: "灵犀写作" } })).toBe("灵犀写作 / p2 · 10.0.0.2:8080");
    expect(cardCaption(api, { mode: "server", width: 200, groupNames: ["灵犀写作", "北斗"] })).toBe("灵犀写作 / 北斗 · 10.0.0.2:8080");
    expect(cardKind({ id: "x", kind: "backend", container: "api" })).toBe("container");
    expect(cardKind({ id: "x", kind: "database", container: "pg" })).toBe("database");
    expect(kindLabel("origin")).toBe("回源");
  });

  test("wall tooltips name the linked resources and what a press does", () => {
    expect(cardTooltip(api, "wall", ["前端", "数据库"])).toBe("写作 API · 10.0.0.2:8080 · 关联资源 前端、数据库 · 选择要查看的项目");
    expect(cardTooltip({ ...api, projectIds: ["p1"] }, "wall", [])).toBe("写作 API · 10.0.0.2:8080 · 查看项目详情");
    expect(cardTooltip(cdn, "project", [])).toBe("EdgeOne 加速 · lingxi.example.com");
  });

  test("readings: the enabled Docker collector on the node's server, and a server's health sample before its monitor", () => {
    const ct: MapNode = { id: "ct", kind: "container", container: "api", serverId: "hk" };
    const samples = [
      { id: "d0", type: "docker", resourceId: "ct", enabled: false, config: { serverId: "hk" } },
      { id: "d1", type: "docker", resourceId: "ct", config: { serverId: "sh" } },
      { id: "d2", type: "docker", resourceId: "ct", config: { serverId: "hk" }, lastValues: { cpu_pct: 3 } },
      { id: "h1", type: "server", config: { serverId: "hk" }, lastValues: { mem_pct: 50 }, lastData: { disks: [{}, {}, {}] } },
    ];
    expect(dockerReading(ct, samples)?.id).toBe("d2");
    const servers = [{ id: "hk", monitor: { id: "m", lastValues: { mem_pct: 1 } } }, { id: "sh", monitor: { id: "m2", lastValues: { mem_pct: 2 } } }];
    expect(serverReadings("hk", samples, servers)).toMatchObject({ collectorId: "h1", values: { mem_pct: 50 } });
    expect(serverReadings("hk", samples, servers)!.disks).toHaveLength(3);
    expect(serverReadings("sh", samples, servers)).toMatchObject({ collectorId: "m2" });
    expect(serverReadings("none", samples, servers)).toBeNull();
  });
});
