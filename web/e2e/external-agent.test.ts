// The /external-agent screen in demo mode, driven in headless Chromium: a key is issued,
// its prompt copied, its token revealed and hidden, and the key revoked.
import { describe, expect, test } from "vitest";
import { animationsDone, demoPages, screenshot, type GuardedPage } from "./harness";

// Demo tokens are a fixed prefix plus the key's id.
const TOKEN_PREFIX = "cvsk_demo_";

let page: GuardedPage;
const openDemo = demoPages();

async function open(path: string, dark = false) {
  page = await openDemo(path, dark);
  return page;
}

const settle = () => animationsDone(page);
const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
const notice = (text: string) => page.locator(".cv-notice", { hasText: text });
// Everything drawn or typed on the page, field values included.
const onScreen = () =>
  page.evaluate(
    () => document.body.innerText + [...document.querySelectorAll("input, textarea")].map((e) => (e as HTMLInputElement).value).join("\n"),
  );

async function issue(name: string, scope: "面板编辑" | "服务器运维") {
  await page.getByRole("button", { name: "新建密钥" }).first().click();
  const dialog = page.getByRole("dialog", { name: "新建外置 Agent 密钥" });
  await dialog.getByLabel("Agent 名称").fill(name);
  await dialog.getByLabel(new RegExp("^" + scope)).check();
  await dialog.getByRole("button", { name: "生成密钥" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("heading", { name }).waitFor();
}

describe("external agent", () => {
  test("issuing, revealing and revoking a key; the token shows only when revealed", async () => {
    await open("/external-agent");
    await page.getByText("创建第一把 Agent SK").waitFor({ timeout: 15_000 });
    await expect.poll(() => page.getByRole("button", { name: "复制提示词" }).isDisabled()).toBe(true);
    await screenshot(page, "external-agent-empty-light");

    await page.getByRole("button", { name: "新建密钥" }).first().click();
    const dialog = page.getByRole("dialog", { name: "新建外置 Agent 密钥" });
    await dialog.getByLabel(/^服务器运维/).check();
    await dialog.getByText(/授权读取已保存的密钥/).click();
    await dialog.getByLabel("灵犀写作 · 项目上报").check();
    await dialog.getByLabel("Agent 名称").fill("Codex · 日常运维");
    await settle();
    await screenshot(page, "external-agent-new-light");
    await dialog.getByRole("button", { name: "生成密钥" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("heading", { name: "Codex · 日常运维" }).waitFor();

    const keyId = await page.evaluate(() => localStorage.getItem("cv.external-choice.demo"));
    expect(keyId).toMatch(/^key_/);
    const token = TOKEN_PREFIX + keyId;
    await expect.poll(() => page.getByText("服务器运维 · 30 天后到期").count()).toBe(1);
    await expect.poll(() => page.getByText("已授权读取 · 灵犀写作 · 项目上报").count()).toBe(1);
    await expect.poll(() => page.getByText("尚未使用").count()).toBe(1);
    await expect.poll(() => onScreen()).not.toContain(TOKEN_PREFIX);
    const preview = page.getByLabel("Agent 提示词");
    await expect.poll(() => preview.textContent()).toContain("请求头：Authorization: Bearer 〈复制提示词时填入当前 Agent SK〉");
    await expect.poll(() => preview.textContent()).toContain("权限：服务器运维和面板编辑，已授权读取 1 项服务凭据");

    // The prompt with a task: the real token reaches only the clipboard.
    await page.getByRole("button", { name: "添加任务" }).click();
    await page.getByLabel("任务说明").fill("为主容器添加最近 24 小时的内存曲线。");
    await page.getByRole("button", { name: "收起任务" }).click();
    await expect.poll(() => page.getByRole("button", { name: "修改任务" }).count()).toBe(1);
    await page.getByRole("button", { name: "复制提示词" }).click();
    await notice("已复制").waitFor();
    const prompt = await clipboard();
    const lines = prompt.split("\n");
    expect(lines.slice(0, 4)).toEqual([
      "使用 Corvane 运维面板 API 完成我指定的任务。",
      "任务：为主容器添加最近 24 小时的内存曲线。",
      "",
      "SKILL.md：https://corvane.example.com/api/v1/external-agent/SKILL.md",
    ]);
    expect(lines).toContain("请求头：Authorization: Bearer " + token);
    expect(prompt).toContain("### 8. 接入 SSH 主机与探查容器（运维权限）");
    await expect.poll(() => onScreen()).not.toContain(TOKEN_PREFIX);

    await page.getByRole("button", { name: "复制 SK" }).click();
    await expect.poll(clipboard).toBe(token);
    await expect.poll(() => onScreen()).not.toContain(TOKEN_PREFIX);

    // Revealing shows it in the field and the preview; hiding takes it off the screen again.
    await page.getByRole("button", { name: "查看密钥" }).click();
    await expect.poll(() => page.getByLabel("Agent SK").inputValue()).toBe(token);
    await expect.poll(() => preview.textContent()).toContain("Bearer " + token);
    await screenshot(page, "external-agent-light");
    await page.getByRole("button", { name: "隐藏密钥" }).click();
    await expect.poll(() => onScreen()).not.toContain(TOKEN_PREFIX);

    await page.getByRole("button", { name: "撤销" }).click();
    const confirm = page.getByRole("dialog", { name: "撤销 Agent SK" });
    await expect.poll(() => confirm.textContent()).toContain("「Codex · 日常运维」的 SK 将立即失效。");
    await confirm.getByRole("button", { name: "确认撤销" }).click();
    await notice("已撤销当前 Agent SK").waitFor();
    await page.getByText("创建第一把 Agent SK").waitFor();
    await expect.poll(() => page.locator(".cv-xa-key").count()).toBe(0);
  });

  test("a panel key's prompt carries the boundary, and the documents dialog lists plain names", async () => {
    await open("/external-agent");
    await page.getByText("创建第一把 Agent SK").waitFor({ timeout: 15_000 });
    await issue("旧 Agent", "服务器运维");
    await issue("画图助手", "面板编辑");
    // Newest first, the new one chosen.
    await expect.poll(() => page.locator(".cv-xa-key-name").allTextContents()).toEqual(["画图助手", "旧 Agent"]);
    await expect.poll(() => page.locator('.cv-xa-key[aria-pressed="true"] .cv-xa-key-name').textContent()).toBe("画图助手");
    await expect.poll(() => page.getByLabel("Agent 提示词").textContent()).toContain("SKILL.md：https://corvane.example.com/api/v1/external-agent/SKILL.md?scope=panel");
    const preview = (await page.getByLabel("Agent 提示词").textContent()) ?? "";
    expect(preview).toContain("### 权限边界");
    expect(preview).not.toContain("### 8. 接入 SSH 主机");

    await page.getByRole("button", { name: "接入文档" }).click();
    const docs = page.getByRole("dialog", { name: "外置 Agent 接入文档" });
    await expect.poll(() => docs.getByRole("link").count()).toBe(0);
    await expect.poll(() => docs.getByRole("button", { name: "预览 JSON" }).count()).toBe(0);
    await docs.getByRole("button", { name: "复制接口文档地址" }).click();
    await expect.poll(clipboard).toBe("https://corvane.example.com/api/v1/external-agent/docs.md?scope=panel");
    await docs.getByRole("button", { name: "关闭" }).click();

    // Choosing stores the key's id under the connection, never its token.
    const before = await page.evaluate(() => localStorage.getItem("cv.external-choice.demo"));
    await page.locator(".cv-xa-key", { hasText: "旧 Agent" }).click();
    await page.getByRole("heading", { name: "旧 Agent" }).waitFor();
    const after = await page.evaluate(() => localStorage.getItem("cv.external-choice.demo"));
    expect(after).toMatch(/^key_/);
    expect(after).not.toBe(before);
    await expect.poll(() => page.evaluate(() => JSON.stringify({ ...localStorage }))).not.toContain(TOKEN_PREFIX);
  });

  test("the screen in the dark theme", async () => {
    await open("/external-agent", true);
    await page.getByText("创建第一把 Agent SK").waitFor({ timeout: 15_000 });
    await issue("Codex", "面板编辑");
    await screenshot(page, "external-agent-dark");
    await page.setViewportSize({ width: 390, height: 844 });
    await screenshot(page, "external-agent-dark-narrow");
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.getByRole("button", { name: "接入文档" }).click();
    await settle();
    await screenshot(page, "external-agent-docs-dark");
  });
});
