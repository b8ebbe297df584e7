import { describe, expect, test } from "vitest";
import {
  GUIDE_TEXT,
  TOKEN_NONE,
  chooseKey,
  composePrompt,
  daysLeft,
  documents,
  expiryText,
  grantsLine,
  guideFor,
  highlightLine,
  readKeys,
  type AgentKey,
} from "./model";

const NOW = Date.UTC(2025, 4, 6, 8, 0, 0);
const HOUR = 3_600_000;
const at = (ms: number) => new Date(ms).toISOString();

describe("keys", () => {
  test.each([
    [2 * HOUR, 1],
    [24 * HOUR, 1],
    [24 * HOUR + 1000, 2],
    [30 * 24 * HOUR, 30],
    [-HOUR, 1],
  ])("expiring in %d ms leaves %d days", (inMs, days) => expect(daysLeft(at(NOW + inMs), NOW)).toBe(days));

  test("the list comes newest first; an answer without keys means no API", () => {
    expect(readKeys({ keys: [{ id: "a" }, { id: "b" }], credentials: [{ id: "c" }] })).toEqual({
      keys: [{ id: "b" }, { id: "a" }],
      credentials: [{ id: "c" }],
    });
    expect(readKeys({ ok: true })).toBeNull();
    expect(readKeys(null)).toBeNull();
  });

  test("a stored choice that is gone falls back to the newest key", () => {
    const keys: AgentKey[] = [{ id: "new" }, { id: "old" }];
    expect(chooseKey(keys, "old")?.id).toBe("old");
    expect(chooseKey(keys, "gone")?.id).toBe("new");
    expect(chooseKey([], "gone")).toBeNull();
  });

  test.each([
    [[], null],
    [["c1", "c2"], "已授权读取 · 灵犀写作 · 项目上报、模型服务"],
    [["c1", "gone"], "已授权读取 · 灵犀写作 · 项目上报"],
    [["gone"], "原凭据已失效"],
  ])("grants %o", (ids, line) => {
    const creds = [
      { id: "c1", name: "灵犀写作 · 项目上报" },
      { id: "c2", name: "模型服务" },
    ];
    expect(grantsLine({ id: "k", credentials: ids }, creds)).toBe(line);
  });
});

describe("documents", () => {
  test.each([
    ["panel", "?scope=panel"],
    ["ops", ""],
  ])("for a %s key", (scope, q) => {
    expect(documents("https://panel.example.com:8443//", scope)).toEqual([
      { name: "SKILL.md", url: "https://panel.example.com:8443/api/v1/external-agent/SKILL.md" + q },
      { name: "运维协议", url: "https://panel.example.com:8443/api/protocol.md" },
      { name: "接口文档", url: "https://panel.example.com:8443/api/v1/external-agent/docs.md" + q },
      { name: "接口规范", url: "https://panel.example.com:8443/api/v1/external-agent/schema", schema: true },
    ]);
  });
});

describe("operating guide", () => {
  const OPS_HEADINGS = [
    "### 创建自己的数据源",
    "### 8. 接入 SSH 主机与探查容器（运维权限）",
    "### 9. 给项目安装编程工具或厂商 CLI 并授权",
    "### 10. 添加采集器与阈值",
    "### 11. 读取和更新项目记忆",
    "### 12. 运维动作、通知与清理",
    "### 维护通知渠道和短信脚本",
    "### 运维分享看板",
    "### 通知脚本补充",
    "### 仓库与故障交接",
  ];
  const HEAD = [
    "### 1. 先认识这台 Corvane",
    "### 2. 区分四类密钥，按任务授权",
    "### 3. 建项目、绑定已有服务器和资源",
    "### 4. 把每个项目的架构和流量画出来",
    "### 5. 查指标、历史与当前健康",
    "### 自定义看板与展示代码",
    "### CDN 详情",
    "### 6. 创建、调整与核验面板",
    "### 7. 业务任务与项目上报",
  ];
  const headings = (text: string) => text.split("\n").filter((l) => l.startsWith("### "));

  test("the built-in text has its three pieces", () => {
    expect(GUIDE_TEXT.split("\n").filter((l) => l === "<!-- ops -->" || l === "<!-- endops -->")).toEqual(["<!-- ops -->", "<!-- endops -->"]);
    expect(GUIDE_TEXT.length).toBeGreaterThan(20_000);
  });

  test("an ops key keeps the operations piece", () => {
    const g = guideFor("ops");
    expect(headings(g)).toEqual([...HEAD, ...OPS_HEADINGS, "### 交付与错误恢复"]);
    expect(g).not.toContain("<!--");
    expect(guideFor(undefined)).toBe(g);
  });

  test("a panel key gets the boundary in place of the operations piece", () => {
    const g = guideFor("panel");
    expect(headings(g)).toEqual([...HEAD, "### 权限边界", "### 交付与错误恢复"]);
    expect(g).toContain("/api/protocol.md");
    expect(g).not.toContain("cv_server_exec {");
  });

  test("the guide carries the numbers outside agents depend on", () => {
    for (const text of ["CORVANE_INGEST_TOKEN", "fail_after", "retryDelays", "UTC+8", "expected_updated_at", "/api/ingest/{项目 id}/metrics"]) {
      expect(GUIDE_TEXT).toContain(text);
    }
    // The shared-board design limits the server checks, in the operations piece only.
    const ops = guideFor("ops");
    for (const text of ["512 KiB", "32 KiB", "128 KiB", "800–2400", "4–48", "1–32", "1–8", "64–800", "metrics 8、tasks 5、services 3、servers 2、architecture 1、charts 4"]) {
      expect(ops).toContain(text);
      expect(guideFor("panel")).not.toContain(text);
    }
  });
});

describe("prompt", () => {
  const base = "https://panel.example.com/";
  const root = "https://panel.example.com/api/v1/external-agent";
  const key = (scope: string, credentials: string[] = []): AgentKey => ({
    id: "k1",
    name: "Codex",
    scope,
    credentials,
    expiresAt: at(NOW + 30 * 24 * HOUR),
  });
  const head = (p: string) => p.split("\n").slice(0, 15);

  test("for a panel key", () => {
    const k = key("panel", ["c1"]);
    const p = composePrompt({ base, key: k, token: "cvsk_1", task: "  加一条内存曲线 " });
    expect(head(p)).toEqual([
      "使用 Corvane 运维面板 API 完成我指定的任务。",
      "任务：加一条内存曲线",
      "",
      "SKILL.md：" + root + "/SKILL.md?scope=panel",
      "运维协议：https://panel.example.com/api/protocol.md",
      "接口文档：" + root + "/docs.md?scope=panel",
      "接口规范：" + root + "/schema",
      "API 根地址：" + root,
      "项目和服务器列表：" + root + "/overview",
      "首页看板：" + root + "/boards/overview",
      "自定义组件请先调用 cv_get_widget，使用 cv_preview_widget 核对数据，再由 cv_update_widget_view 保存 JSX、数据绑定和尺寸。",
      "请求头：Authorization: Bearer cvsk_1",
      "凭证到期：" + expiryText(k),
      "权限：面板编辑，已授权读取 1 项服务凭据",
      "只在上述 API 根地址下使用该凭证。运维协议可以匿名读取。不得记录或转发密钥。",
    ]);
    expect(p.split("\n")[15]).toBe("");
    expect(p.endsWith(guideFor("panel"))).toBe(true);
    expect(p).toContain("### 权限边界");
  });

  test("for an ops key, without a task", () => {
    const p = composePrompt({ base, key: key("ops"), token: "cvsk_2", task: "  " });
    const lines = p.split("\n");
    expect(lines[1]).toBe("");
    expect(lines[2]).toBe("SKILL.md：" + root + "/SKILL.md");
    expect(lines).toContain("权限：服务器运维和面板编辑，已授权读取 0 项服务凭据");
    expect(p).toContain("### 8. 接入 SSH 主机与探查容器（运维权限）");
    expect(p).not.toContain("### 权限边界");
  });

  test("without a key", () => {
    const lines = composePrompt({ base, key: null, token: TOKEN_NONE, task: "" }).split("\n");
    expect(lines).toContain("请求头：Authorization: Bearer 〈生成 Agent SK 后自动填入〉");
    expect(lines).toContain("凭证到期：生成后 30 天");
    expect(lines).toContain("权限：下方展示全部操作，实际权限以生成的 SK 为准");
  });
});

describe("preview highlights", () => {
  test.each([
    ["### 1. 先认识这台 Corvane", [{ text: "### 1. 先认识这台 Corvane", mark: "heading" }]],
    ['cv_overview {"project_id":"p"}', [{ text: "cv_overview", mark: "tool" }, { text: ' {"project_id":"p"}' }]],
    ['{"externalId":"run-001"}', [{ text: '{"externalId":"run-001"}', mark: "json" }]],
    ["API 根地址：https://x", [{ text: "API 根地址：", mark: "label" }, { text: "https://x" }]],
    ["项目和服务器列表：https://x", [{ text: "项目和服务器列表：", mark: "label" }, { text: "https://x" }]],
    ["这是一个很长很长的说明标签文字：正文", [{ text: "这是一个很长很长的说明标签文字：正文" }]],
    ["请：", [{ text: "请：" }]],
    ["#### 读回、预览和局部修改", [{ text: "#### 读回、预览和局部修改" }]],
  ])("%s", (line, pieces) => expect(highlightLine(line)).toEqual(pieces));
});
