import { describe, expect, test } from "vitest";
import type { Connection } from "../connections/store";
import { filterPalette, paletteItems } from "./palette";
import { opensPalette } from "./paletteKey";

const conn = (id: string, name: string, url: string): Connection => ({ id, name, url, token: "cv_x", kind: "server" });
const items = paletteItems({
  projects: [{ id: "prj 1", name: "灵犀写作", tags: ["写作", "prod"] }, { name: "没有 id" }],
  servers: [{ id: "srv_1", name: "hk-api-1", host: "10.0.0.8", tags: ["edge"] }],
  connections: [conn("a1", "香港运维机", "http://127.0.0.1:7241"), conn("b2", "", "https://ops.example.com")],
  activeId: "a1",
});

describe("palette items", () => {
  test("screens first, then projects, servers and connections, with where each one leads", () => {
    expect(items.filter((i) => i.kind !== "screen").map((i) => [i.kind, i.label, i.to ?? i.connectionId, !!i.active])).toEqual([
      ["project", "灵犀写作", "/projects/prj%201", false],
      ["server", "hk-api-1", "/servers/srv_1", false],
      ["connection", "香港运维机", "a1", true],
      ["connection", "https://ops.example.com", "b2", false],
    ]);
    expect(items.filter((i) => i.kind === "screen").map((i) => i.label)).toEqual([
      "总控台", "项目", "服务器", "看板", "告警", "Agent", "外置 Agent", "设置", "系统健康总览",
    ]);
  });

  test.each([
    ["", items.length],
    ["PROD", ["灵犀写作"]],
    ["10.0.0", ["hk-api-1"]],
    ["edge hk", ["hk-api-1"]],
    ["edge 写作", []],
    ["7241", ["香港运维机"]],
    ["  告警 ", ["告警"]],
  ])("query %j keeps %j", (query, expected) => {
    const found = filterPalette(items, query);
    expect(typeof expected === "number" ? found.length : found.map((i) => i.label)).toEqual(expected);
  });
});

describe("palette key", () => {
  const field = document.createElement("input");
  const editor = document.createElement("div");
  editor.setAttribute("contenteditable", "true");
  const inner = document.createElement("span");
  editor.append(inner);
  test.each([
    ["Ctrl+K on the page", { key: "k", ctrlKey: true }, document.body, true],
    ["Ctrl+K in a field", { key: "K", ctrlKey: true }, field, true],
    ["⌘K", { key: "k", metaKey: true }, document.body, true],
    ["/ on the page", { key: "/" }, document.body, true],
    ["/ in a field", { key: "/" }, field, false],
    ["/ in an editable block", { key: "/" }, inner, false],
    ["K alone", { key: "k" }, document.body, false],
    ["Alt+Ctrl+K", { key: "k", ctrlKey: true, altKey: true }, document.body, false],
  ])("%s", (_n, keys, target, opens) => {
    expect(opensPalette({ ctrlKey: false, metaKey: false, altKey: false, ...keys, target })).toBe(opens);
  });
});
