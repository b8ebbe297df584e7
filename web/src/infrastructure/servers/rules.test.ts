import { describe, expect, test } from "vitest";
import type { ServerRecord } from "../types";
import {
  checkAddForm,
  collectorsSummary,
  defaultMonitorProject,
  detailLine,
  EMPTY_ADD_FORM,
  filterServers,
  loginLine,
  MONITOR_INTERVALS,
  monitorIntervalLabel,
  overviewProjects,
  portOf,
  projectName,
  serverChips,
  tileCollectors,
} from "./rules";

const hk: ServerRecord = {
  id: "srv_hk1",
  name: "hk-api-1",
  host: "203.0.113.21",
  port: 22,
  user: "root",
  authType: "password",
  facts: { os: "Debian GNU/Linux 12", cpus: "4", memMb: "7940", containers: "6" },
};
const local: ServerRecord = { id: "local", name: "本机", host: "127.0.0.1", authType: "local", facts: { os: "Ubuntu", cpus: "2", memMb: "3911" } };

describe("tiles", () => {
  test("login line and chips of an SSH server", () => {
    expect(loginLine(hk)).toBe("root@203.0.113.21:22");
    expect(serverChips(hk)).toEqual(["Debian GNU/Linux 12", "4 核", "7.8 GB", "6 容器", "密码"]);
    expect(serverChips({ ...hk, authType: "key", facts: {} })).toEqual(["私钥"]);
  });

  test("the local host: its own text, no auth chip, 3911 MB as 3.8 GB", () => {
    expect(loginLine(local)).toBe("Corvane 所在主机");
    expect(serverChips(local)).toEqual(["Ubuntu", "2 核", "3.8 GB"]);
    expect(detailLine(local)).toBe("Corvane 所在主机 · Ubuntu · 2 核 · 3.8 GB");
    expect(detailLine({ id: "x", host: "h" })).toBe("h");
  });

  test("collectors block: the server's own health collector is left out", () => {
    expect(tileCollectors({ ...hk, collectors: [{ id: "c", type: "server" }] })).toEqual([]);
    const list = [
      { id: "a", type: "docker", status: "ok" },
      { id: "b", type: "http", status: "warn" },
    ];
    expect(collectorsSummary(list)).toBe("关联采集器 · 2 · 有异常");
    expect(collectorsSummary(list.slice(0, 1))).toBe("关联采集器 · 1");
  });

  test("project chips: names from the overview, unknown ids as themselves", () => {
    const names = overviewProjects({ projects: [{ project: { id: "prj_a", name: "灵犀写作" } }, { nope: 1 }] });
    expect(names).toEqual([{ id: "prj_a", name: "灵犀写作" }]);
    expect([projectName("prj_a", names), projectName("prj_x", names)]).toEqual(["灵犀写作", "prj_x"]);
    expect(overviewProjects(undefined)).toEqual([]);
  });
});

describe("list filters", () => {
  const list: ServerRecord[] = [
    { ...hk, status: "ok", tags: ["edge", "香港"] },
    { id: "srv_sh", name: "sh-core-2", host: "198.51.100.7", status: "down" },
    { ...local, status: "whatever" },
  ];
  test.each([
    ["", "", ["srv_hk1", "srv_sh", "local"]],
    ["HK-API", "", ["srv_hk1"]],
    ["198.51", "", ["srv_sh"]],
    ["香港", "", ["srv_hk1"]],
    ["", "down", ["srv_sh"]],
    ["", "unknown", ["local"]],
    ["edge", "down", []],
  ])("search %j, status %j", (search, status, ids) => {
    expect(filterServers(list, search, status).map((s) => s.id)).toEqual(ids);
  });
});

describe("add form", () => {
  test.each([
    ["22", 22],
    ["2222", 2222],
    [" 2200 ", 2200],
    ["abc", 22],
    ["", 22],
    ["0", 22],
    ["65535", 65535],
    ["1", 1],
  ])("port %j is sent as %s", (text, port) => {
    expect(portOf(text)).toBe(port);
  });

  test.each(["-5", "65536", "12345678901234567890", "22.5", "1e400"])("port %j is refused", (text) => {
    expect(portOf(text)).toBeNull();
    expect(checkAddForm({ ...EMPTY_ADD_FORM, host: "192.0.2.10", password: "pw", port: text })).toEqual({ error: "端口应为 1 到 65535 之间的整数" });
  });

  test.each([
    ["no host", { host: " ", password: "pw" }, "请填写 IP / 域名"],
    ["neither password nor key", { host: "192.0.2.10" }, "请填写密码或私钥"],
  ])("%s is refused", (_n, fields, error) => {
    expect(checkAddForm({ ...EMPTY_ADD_FORM, ...fields })).toEqual({ error });
  });

  test.each([
    ["a key without a password", { privateKey: "-----BEGIN OPENSSH PRIVATE KEY-----\n…" }],
    ["a password without a key", { password: "s3cret" }],
  ])("%s is accepted with all six fields", (_n, secret) => {
    const out = checkAddForm({ ...EMPTY_ADD_FORM, host: " 192.0.2.10 ", port: "abc", name: "edge", ...secret });
    expect(out).toEqual({
      body: { name: "edge", host: "192.0.2.10", port: 22, user: "root", password: "", privateKey: "", ...secret },
    });
  });
});

describe("monitor dialog", () => {
  test("intervals and their labels", () => {
    expect(MONITOR_INTERVALS.map(monitorIntervalLabel)).toEqual(["每 1 分钟", "每 5 分钟", "每 10 分钟", "每 30 分钟", "每 1 小时"]);
  });
  test.each([
    [["prj_b", "prj_c"], ["prj_a"], "prj_b"],
    [[], ["prj_a", "prj_z"], "prj_a"],
    [undefined, [], ""],
  ])("server projects %o, overview %o → %s", (own, overview, chosen) => {
    expect(defaultMonitorProject({ id: "s", projectIds: own }, overview)).toBe(chosen);
  });
});
