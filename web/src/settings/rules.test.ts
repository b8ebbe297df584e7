import { describe, expect, test } from "vitest";
import { installMark, watchStep, engineMark, approvalHint } from "./engine";
import { generalFromSettings, intervalOptions, BUCKETS, INTERVALS } from "./general";
import {
  MASKED_KEY,
  canSave,
  formFromSettings,
  keyField,
  modelForSave,
  needsServerUpdate,
  normaliseBase,
  saveBody,
  switchProtocol,
  filterModels,
} from "./modelConfig";
import { adoptedTarget, busyText, followEnded, idleLines, inProgress, statusPath } from "./upgrade";

describe("upgrade phases", () => {
  test.each([
    ["idle", false],
    ["starting", true],
    ["checking", true],
    ["downloading", true],
    ["verifying", true],
    ["restarting", true],
    ["done", false],
    ["failed", false],
    ["rolled_back", false],
    [undefined, false],
  ])("%s in progress: %s", (phase, busy) => {
    expect(inProgress(phase)).toBe(busy);
  });

  test.each([
    [{ phase: "done", current: "1.2.0", target: "1.2.0" }, "1.2.0", true],
    [{ phase: "done", current: "1.1.0", target: "1.2.0" }, "1.2.0", false],
    [{ phase: "failed", current: "1.1.0" }, "1.2.0", true],
    [{ phase: "rolled_back", current: "1.1.0" }, "1.2.0", true],
    [{ phase: "idle", current: "1.2.0" }, "1.2.0", true],
    [{ phase: "idle", current: "1.1.0" }, "1.2.0", false],
    [{ phase: "restarting", current: "1.1.0", target: "1.2.0" }, "1.2.0", false],
  ])("following %j for %s ends: %s", (status, followed, ended) => {
    expect(followEnded(status, followed)).toBe(ended);
  });

  test.each([
    [{ phase: "downloading", target: "2.0.0" }, null, "2.0.0"],
    [{ phase: "downloading", target: "2.0.0" }, "2.0.0", null],
    [{ phase: "downloading" }, null, null],
    [{ phase: "idle", target: "2.0.0" }, null, null],
  ])("an upgrade seen as %j with %j followed adopts %j", (status, followed, adopted) => {
    expect(adoptedTarget(status, followed)).toBe(adopted);
  });

  test.each([
    [{ phase: "downloading", message: "下载中 40%" }, true, "等待服务重新连接…"],
    [{ phase: "downloading", message: "下载中 40%" }, false, "下载中 40%"],
    [{ phase: "idle", message: "旧消息" }, false, "正在确认升级进度…"],
    [undefined, false, "正在确认升级进度…"],
  ])("busy line for %j (query failed %s)", (status, failed, text) => {
    expect(busyText(status, failed)).toBe(text);
  });

  test.each([
    ["nothing known", undefined, []],
    ["newer release", { phase: "idle", current: "1.0", latest: "1.1", available: true }, [{ kind: "available", version: "1.1" }]],
    ["up to date", { phase: "idle", current: "1.1", latest: "1.1", available: false }, [{ kind: "latest" }]],
    ["with a reason", { phase: "idle", latest: "1.1", reason: "安装方式不支持自动升级" }, [{ kind: "reason", text: "安装方式不支持自动升级" }, { kind: "latest" }]],
    ["finished", { phase: "done", current: "1.1", target: "1.1", latest: "1.1", message: "升级完成" }, [{ kind: "done", text: "升级完成" }]],
    ["failed", { phase: "failed", current: "1.0", latest: "1.1", message: "校验失败" }, [{ kind: "failed", text: "校验失败" }]],
    ["rolled back, still offered", { phase: "rolled_back", latest: "1.1", available: true, message: "已回滚" }, [{ kind: "failed", text: "已回滚" }, { kind: "available", version: "1.1" }]],
  ])("idle panel when %s", (_n, status, lines) => {
    expect(idleLines(status)).toEqual(lines);
  });

  test("a followed upgrade asks without a fresh check", () => {
    expect(statusPath(false)).toBe("/api/update?check=1");
    expect(statusPath(true)).toBe("/api/update");
  });
});

describe("model settings", () => {
  const saved = { modelProtocol: "openai", modelBaseUrl: "https://api.example.com/v1/", hasApiKey: true, model: "m1", models: ["m1", "m2"] };

  // Masked display of the stored key: only for the same address, however it is written.
  test.each([
    ["https://api.example.com/v1/", true],
    ["https://api.example.com", true],
    ["  https://api.example.com/v1  ", true],
    ["https://api.example.com//", true],
    ["https://other.example.com/v1", false],
    ["https://api.example.com/v2", false],
  ])("typed %j keeps the stored key: %s", (typed, keeps) => {
    const k = keyField(saved, typed);
    expect(k.keeps).toBe(keeps);
    expect(k.placeholder).toBe(keeps ? MASKED_KEY : "填写此接口的密钥");
    expect(k.hint).toBe(keeps ? "留空沿用已保存的密钥" : "密钥仅保存在你的服务端");
  });

  test("without a stored key nothing is masked", () => {
    expect(keyField({ ...saved, hasApiKey: false }, saved.modelBaseUrl).keeps).toBe(false);
  });

  test.each([
    ["https://a.example.com/v1/", "https://a.example.com"],
    ["https://a.example.com/v1beta", "https://a.example.com/v1beta"],
    ["", ""],
  ])("normalised %j is %j", (url, norm) => {
    expect(normaliseBase(url)).toBe(norm);
  });

  test.each([
    ["gemini", " models/gemini-pro ", "gemini-pro"],
    ["gemini", "gemini-pro", "gemini-pro"],
    ["openai", "models/gpt-x", "models/gpt-x"],
  ] as const)("%s saves %j as %j", (protocol, typed, sent) => {
    expect(modelForSave(protocol, typed)).toBe(sent);
  });

  test.each([
    ["openai", {}, false],
    ["anthropic", {}, true],
    ["anthropic", { modelProtocol: "openai" }, false],
  ] as const)("%s on a server with %j needs an update: %s", (p, s, needs) => {
    expect(needsServerUpdate(p, s)).toBe(needs);
  });

  test("switching protocols keeps what was typed for each one", () => {
    let form = formFromSettings(saved);
    form = { ...form, values: { ...form.values, apiKey: "sk-typed" } };
    form = switchProtocol(form, "gemini");
    expect(form.values).toEqual({ baseUrl: "", apiKey: "", model: "", models: [] });
    form = { ...form, values: { ...form.values, baseUrl: "https://g.example.com/v1beta" } };
    form = switchProtocol(form, "openai");
    expect(form.values).toMatchObject({ baseUrl: saved.modelBaseUrl, apiKey: "sk-typed", model: "m1" });
    expect(switchProtocol(form, "gemini").values.baseUrl).toBe("https://g.example.com/v1beta");
  });

  test("the key travels only when typed; values are trimmed", () => {
    const form = formFromSettings({ ...saved, modelBaseUrl: " https://api.example.com/v1 " });
    expect(saveBody(form)).toEqual({
      modelProtocol: "openai",
      modelBaseUrl: "https://api.example.com/v1",
      model: "m1",
      models: ["m1", "m2"],
      thinkingLevel: "medium",
    });
    expect(saveBody({ ...form, values: { ...form.values, apiKey: "  sk-1 " } }).modelApiKey).toBe("sk-1");
  });

  test("saving needs an address and a model", () => {
    const form = formFromSettings(saved);
    expect(canSave(form, saved)).toBe(true);
    expect(canSave({ ...form, values: { ...form.values, model: " " } }, saved)).toBe(false);
    expect(canSave({ ...form, values: { ...form.values, baseUrl: "" } }, saved)).toBe(false);
  });

  test("model search ignores case and matches anywhere", () => {
    expect(filterModels(["GPT-4o", "claude-3", "gpt-mini"], "gpt")).toEqual(["GPT-4o", "gpt-mini"]);
    expect(filterModels(["a"], "zzz")).toEqual([]);
  });
});

describe("agent engine", () => {
  test.each([
    [{ ompPath: "/usr/bin/omp", probeError: "exit 1" }, "oh-my-pi 启动失败", false],
    [{ ompPath: "/usr/bin/omp" }, "oh-my-pi 已安装", true],
    [{}, "oh-my-pi 未安装", false],
  ])("status %j marks %s", (s, text, ok) => {
    expect(installMark(s)).toEqual({ text, ok });
  });

  test("engine mark and approval hint", () => {
    expect(engineMark({ engine: "omp" })).toBe("当前引擎：oh-my-pi");
    expect(engineMark({ engine: "builtin" })).toBe("当前引擎：内置");
    expect(approvalHint("yolo")).toContain("自动执行已开启");
    expect(approvalHint("write")).toBe("内置引擎的任意 Shell 命令均按可写操作处理。");
  });

  test.each([
    [{ installing: true, exitErr: "x" }, { keepWatching: true }],
    [{ installing: false, probeError: "无法启动", exitErr: "exit 2" }, { keepWatching: false, notice: { text: "安装失败：无法启动", kind: "error" } }],
    [{ exitErr: "exit 2" }, { keepWatching: false, notice: { text: "安装失败：exit 2", kind: "error" } }],
    [{ ompPath: "/opt/omp" }, { keepWatching: false, notice: { text: "oh-my-pi 已安装", kind: "info" } }],
    [{}, { keepWatching: false }],
  ])("watching sees %j", (s, step) => {
    expect(watchStep(s)).toEqual(step);
  });
});

describe("general options", () => {
  test("defaults for absent curve settings", () => {
    expect(generalFromSettings({ instanceName: "hk" })).toEqual({
      instanceName: "hk",
      publicUrl: "",
      usageCurve: "cumulative",
      usageBucketMinutes: 5,
      defaultInterval: 300,
    });
  });

  test("labels of buckets and intervals", () => {
    expect(BUCKETS.map((b) => b.label)).toEqual(["5 分钟", "15 分钟", "30 分钟", "1 小时"]);
    expect(INTERVALS.map((i) => i.label)).toEqual(["1 分钟", "2 分钟", "5 分钟", "10 分钟", "15 分钟", "30 分钟", "1 小时"]);
  });

  test("a saved interval outside the list stays selectable", () => {
    expect(intervalOptions(300)).toBe(INTERVALS);
    expect(intervalOptions(45).map((o) => o.value)).toEqual([45, 60, 120, 300, 600, 900, 1800, 3600]);
  });
});
