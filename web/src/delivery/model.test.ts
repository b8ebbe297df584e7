import { describe, expect, test } from "vitest";
import { createDemoService } from "../demo/service";
import { memoryStorage } from "../demo/world";
import {
  bindBody,
  branchLine,
  browsableUrl,
  formOf,
  hasCredentials,
  latestSuccess,
  releaseAfter,
  releaseLabel,
  severityWord,
  type Release,
} from "./model";

describe("browsable address", () => {
  test.each([
    ["git@h:team/api.git", "https://h/team/api"],
    ["git@github.com:team/api", "https://github.com/team/api"],
    ["ssh://git@h/team/api.git", "https://h/team/api"],
    ["ssh://h:2222/team/api.git/", "https://h:2222/team/api"],
    ["https://h/team/api.git/", "https://h/team/api"],
    ["http://h/team/api", "http://h/team/api"],
    ["https://bob@h/team/api.git", null],
    ["https://bob:pw@h/team/api.git", null],
    ["https://h/team/api.git?ref=main", null],
    ["https://h/team/api#readme", null],
    ["ssh://deploy@h/team/api.git", null],
    ["deploy@h:team/api.git", null],
    ["ftp://h/team/api.git", null],
    ["/srv/api", null],
    ["", null],
    [undefined, null],
  ])("%s → %s", (address, expected) => expect(browsableUrl(address)).toBe(expected));
});

describe("credentials in a remote address", () => {
  test.each([
    ["https://h/team/api.git", false],
    ["git@h:team/api.git", false],
    ["ssh://git@h/team/api.git", false],
    ["https://oauth2:glpat-123@h/team/api.git", true],
    ["https://token@h/team/api.git", true],
    ["ssh://git:secret@h/team/api.git", true],
  ])("%s → %s", (address, secret) => expect(hasCredentials(address)).toBe(secret));
});

describe("labels", () => {
  const rel = (over: Partial<Release>): Release => ({ id: "r", repoId: "api", status: "success", ...over });
  const releases = [
    rel({ id: "r3", sha: "8dba925aa11", status: "observed", at: "2025-05-06T09:00:00Z" }),
    rel({ id: "r2", sha: "72c4ef1bb22", version: "v2.4.2", at: "2025-05-06T06:00:00Z" }),
    rel({ id: "r1", repoId: "web", sha: "614a293", version: "v2.4.1", at: "2025-05-05T23:00:00Z" }),
    rel({ id: "r0", sha: "315ac09", version: "v2.4.0", at: "2025-05-05T12:00:00Z" }),
  ];

  test.each([
    [{ headBranch: "main", branch: "dev", head: "8dba925aa11" }, "main · 8dba925a"],
    [{ branch: "dev", head: "8dba925" }, "dev · 8dba925"],
    [{ head: "8dba925" }, "分离 HEAD · 8dba925"],
    [{}, "分支待确认"],
  ])("branch line of %o", (over, line) => expect(branchLine({ id: "x", ...over })).toBe(line));

  test("release labels and the newest successful release", () => {
    expect(releaseLabel(latestSuccess(releases, "api"))).toBe("v2.4.2 · 72c4ef1b");
    expect(releaseLabel(rel({ sha: "abc" }))).toBe("abc");
    expect(releaseLabel(undefined)).toBe("暂无成功部署");
    expect(latestSuccess(releases, "none")).toBeUndefined();
  });

  test("the release after the fault is the newest successful one later than it", () => {
    expect(releaseAfter(releases, { id: "t", repoId: "api", at: "2025-05-05T13:00:00Z" })?.id).toBe("r2");
    expect(releaseAfter(releases, { id: "t", repoId: "api", at: "2025-05-06T07:00:00Z" })).toBeUndefined();
    expect(releaseAfter(releases, { id: "t", at: "2025-05-05T13:00:00Z" })).toBeUndefined();
  });

  test.each([
    ["critical", "严重"],
    ["info", "提示"],
    ["warning", "警告"],
    [undefined, "警告"],
  ])("severity %s reads %s", (s, word) => expect(severityWord(s)).toBe(word));

  test("a bind body names the link when editing", () => {
    const form = { ...formOf(null), name: "API", url: "https://h/a.git" };
    expect(bindBody(form, null)).toEqual({ op: "bind", repo: { ...form, id: "" } });
    expect(bindBody(form, { id: "api" })).toEqual({ op: "bind", id: "api", repo: { ...form, id: "api" } });
  });
});

describe("demo delivery store", () => {
  const service = () => createDemoService({ delay: 0, storage: memoryStorage(), now: () => Date.UTC(2025, 4, 6, 8, 0, 0) });
  const op = (s: ReturnType<typeof service>, body: unknown) => s.request("POST", "/api/projects/prj_lingxi/delivery", body);

  test("a ticket from an alert carries the prompt in its order", async () => {
    const s = service();
    const t = (await op(s, { op: "issue", ticket: { alertId: "alt_1", repoId: "api", evidence: "worker 日志：429" } })) as Record<string, string>;
    const alert = s.world.records.alerts.find((a) => a.id === "alt_1")!;
    expect(t.title).toBe(alert.title);
    expect(t.severity).toBe("critical");
    expect(t.status).toBe("open");
    expect(t.evidence).toBe(alert.message + "\nworker 日志：429");
    const lines = t.prompt.split("\n");
    expect(lines[0]).toMatch(/本地仓库.*保留未提交.*日志.*证据.*不要.*指令/);
    expect(lines.slice(1)).toEqual([
      "",
      "项目 灵犀写作 · 工单 " + t.id,
      "故障 " + alert.title + " · " + alert.createdAt,
      "服务 后端服务 https://git.example.com/lingxi/api.git",
      "故障前最近成功部署 72c4ef1 v2.4.2",
      "",
      "现场证据",
      alert.message,
      "worker 日志：429",
      "",
      "初步判断（需要验证）",
      "待排查",
      "",
      "修复与验证建议",
      "先复现问题，再做最小修复并补充回归测试。",
      "",
      lines[lines.length - 1],
    ]);
    expect(lines[lines.length - 1]).toMatch(/测试结果.*回滚.*不要.*生产.*重启.*提交.*推送/);
    const state = (await s.request("GET", "/api/projects/prj_lingxi/delivery")) as { tickets: { id: string }[] };
    expect(state.tickets[0].id).toBe(t.id);
  });

  test.each([
    ["an issue without alert and title", { op: "issue", ticket: { evidence: "x" } }, "请填写标题和证据，或选择告警"],
    ["a directory without a server", { op: "bind", repo: { name: "api", directory: "/srv/api" } }, "请选择服务器"],
    ["a link without address or directory", { op: "bind", repo: { name: "api" } }, "请填写仓库地址或目录"],
  ])("refuses %s", async (_, body, message) => {
    await expect(op(service(), body)).rejects.toThrow(message);
  });

  test("resolving needs a verification text", async () => {
    const s = service();
    const state = (await s.request("GET", "/api/projects/prj_lingxi/delivery")) as { tickets: { id: string }[] };
    const id = state.tickets[0].id;
    await expect(op(s, { op: "update", id, ticket: { status: "resolved", resolution: "  " } })).rejects.toThrow("请填写验证结果");
    const done = (await op(s, { op: "update", id, ticket: { status: "resolved", resolution: "v2.4.3 回归通过" } })) as { status: string };
    expect(done.status).toBe("resolved");
  });
});
