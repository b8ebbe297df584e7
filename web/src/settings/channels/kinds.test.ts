import { describe, expect, test } from "vitest";
import {
  CHANNEL_KINDS,
  DEFAULT_SCRIPT,
  SECRET_EMPTY_ERROR,
  SECRET_NAME_ERROR,
  buildSecrets,
  changeKind,
  channelMeta,
  formOf,
  kindLabel,
  newForm,
  saveBody,
  saveNotice,
  testNotice,
} from "./kinds";

describe("channel kinds", () => {
  test.each([
    ["script", []],
    ["bark", ["key", "server"]],
    ["feishu", ["webhook"]],
    ["dingtalk", ["webhook"]],
    ["wecom", ["webhook"]],
    ["serverchan", ["sendKey"]],
    ["pushplus", ["token"]],
    ["telegram", ["botToken", "chatId", "apiBase"]],
    ["ntfy", ["topic", "server", "token"]],
    ["webhook", ["url", "authorization"]],
  ])("%s needs %j", (code, keys) => {
    const kind = CHANNEL_KINDS.find((k) => k.code === code)!;
    expect(kind.fields.map((f) => f.key)).toEqual(keys);
  });

  test("offered in order, starting with the script kind; an unknown kind shows its code", () => {
    expect(CHANNEL_KINDS.map((k) => k.code)).toEqual([
      "script", "bark", "feishu", "dingtalk", "wecom", "serverchan", "pushplus", "telegram", "ntfy", "webhook",
    ]);
    expect(newForm().type).toBe("script");
    expect(kindLabel("sms")).toBe("sms");
  });

  test("a change of kind resets the settings and drops secret rows", () => {
    const form = { ...newForm(), secrets: [{ name: "token", value: "s", bound: true }] };
    expect(changeKind(form, "bark")).toMatchObject({ type: "bark", config: {}, secrets: [] });
    expect(changeKind(changeKind(form, "bark"), "script").config).toEqual({ endpoint: "", params: "{}", code: DEFAULT_SCRIPT });
  });

  test("the meta line names kind, level, project and last notice", () => {
    const names = new Map([["prj_a", "灵犀写作"]]);
    const now = Date.parse("2025-01-02T10:00:00Z");
    expect(channelMeta({ id: "c", type: "bark", minSeverity: "critical" }, names, now)).toBe("Bark（iOS 推送） · 仅严重");
    expect(channelMeta({ id: "c", type: "feishu", minSeverity: "info", projectId: "prj_a" }, names, now)).toBe("飞书机器人 · 全部 · 灵犀写作");
    expect(
      channelMeta({ id: "c", type: "x", minSeverity: "warning", projectId: "prj_gone", lastSentAt: "2025-01-02T09:50:00Z" }, names, now),
    ).toBe("x · 警告及以上 · 指定项目 · 上次推送 10 分钟前");
  });
});

describe("secret bindings", () => {
  const row = (name: string, value = "v", bound = false) => ({ name, value, bound });

  test.each([
    ["a digit first", [row("1token")]],
    ["a repeated name", [row("token"), row("token")]],
    ["a hyphen", [row("api-key")]],
    ["65 characters", [row("a" + "b".repeat(64))]],
    ["an empty name", [row("")]],
  ])("%s stops saving with the name message", (_n, rows) => {
    expect(buildSecrets(rows, [])).toEqual({ ok: false, message: SECRET_NAME_ERROR });
  });

  test("64 characters are accepted", () => {
    const name = "a" + "b".repeat(63);
    expect(buildSecrets([row(name)], [])).toEqual({ ok: true, secrets: { [name]: "v" } });
  });

  test("a new row without a value stops saving", () => {
    expect(buildSecrets([row("token", "")], [])).toEqual({ ok: false, message: SECRET_EMPTY_ERROR });
  });

  test.each([
    ["a removed bound row is sent empty", [], { token: "" }],
    ["a bound row left empty is kept (not sent)", [row("token", "", true)], {}],
    ["a bound row refilled is replaced", [row("token", "new", true)], { token: "new" }],
    ["a new row is set beside", [row("token", "", true), row("phone", "138")], { phone: "138" }],
  ])("%s", (_n, rows, secrets) => {
    expect(buildSecrets(rows, ["token"])).toEqual({ ok: true, secrets });
  });
});

describe("saving a channel", () => {
  test("a blank name is saved as the kind's label; only the kind's fields travel", () => {
    const form = { ...changeKind(newForm(), "telegram"), name: "  ", config: { botToken: "1:abc", chatId: "42", stray: "x" } };
    expect(saveBody(form, [])).toEqual({
      ok: true,
      body: {
        type: "telegram",
        name: "Telegram",
        projectId: "",
        config: { botToken: "1:abc", chatId: "42", apiBase: "" },
        minSeverity: "warning",
      },
    });
  });

  test("script channels carry their secrets; a bad row keeps the request from going out", () => {
    const existing = { id: "chn_1", type: "script", name: "短信", config: { endpoint: "https://sms.example.com", params: "{}", code: "x" }, secrets: { token: "••••" } };
    const form = formOf(existing);
    expect(form.secrets).toEqual([{ name: "token", value: "", bound: true }]);
    const removed = saveBody({ ...form, secrets: [] }, ["token"]);
    expect(removed).toMatchObject({ ok: true, body: { secrets: { token: "" }, config: existing.config } });
    expect(saveBody({ ...form, secrets: [{ name: "9x", value: "1", bound: false }] }, ["token"])).toEqual({
      ok: false,
      message: SECRET_NAME_ERROR,
    });
  });

  test.each([
    [true, "script", "已保存，渠道暂未启用"],
    [false, "script", "已保存通知渠道"],
    [true, "bark", "已保存通知渠道"],
  ])("new %s %s: %s", (isNew, type, text) => {
    expect(saveNotice(isNew, type)).toBe(text);
  });
});

describe("test and dry run notices", () => {
  test.each([
    [{ demo: true, sent: false }, "script", "演示模式不执行脚本，也不会发出通知", "info"],
    [{ skipped: true, preview: true }, "script", "脚本选择跳过本次通知", "info"],
    [{ preview: true, method: "GET" }, "script", "预演通过 · 已构造 GET 请求，未发送", "info"],
    [{ sent: true }, "script", "服务商已受理测试请求", "info"],
    [{}, "bark", "服务商已受理测试请求", "info"],
    [null, "webhook", "服务商已受理测试请求", "info"],
    [{ sent: false }, "script", "服务商未确认受理", "error"],
  ])("answer %j for %s", (answer, type, text, kind) => {
    expect(testNotice(answer, type)).toEqual({ text, kind });
  });
});
