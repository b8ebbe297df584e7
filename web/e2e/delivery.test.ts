// The project tab "仓库与工单" in demo mode, driven in headless Chromium: repositories are bound
// and unbound, and a ticket raised from an alert by the project's agent is copied for Codex.
import { describe, expect, test } from "vitest";
import { animationsDone, demoPages, screenshot, type GuardedPage } from "./harness";

let page: GuardedPage;
const openDemo = demoPages();

async function open(path: string, dark = false) {
  page = await openDemo(path, dark);
  return page;
}

// Dialogs fade in; a screenshot waits for the end of the animation.
const settle = () => animationsDone(page);
const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
const notice = (text: string) => page.locator(".cv-notice", { hasText: text });
const repoNames = () => page.locator(".cv-dl-repo-name").allTextContents();

describe("delivery tab", () => {
  test("binding a repository by a watched directory, then unbinding it", async () => {
    await open("/projects/prj_lingxi/delivery");
    await expect.poll(repoNames, { timeout: 15_000 }).toEqual(["后端服务", "前端站点"]);
    await screenshot(page, "delivery-light");

    await page.getByRole("button", { name: "关联仓库" }).click();
    const dialog = page.getByRole("dialog", { name: "关联 Git 仓库" });
    await dialog.getByLabel("服务名称").fill("任务 Worker");
    await dialog.getByLabel("Git 仓库地址").fill("git@git.example.com:lingxi/worker.git");
    await dialog.getByLabel("已有 Git 仓库根目录").fill("/srv/lingxi/worker");
    await dialog.getByRole("button", { name: "保存关联" }).click();
    // A directory needs its server: the refusal comes back and the input stays.
    await notice("请选择服务器").waitFor();
    await expect.poll(() => dialog.getByLabel("服务名称").inputValue()).toBe("任务 Worker");

    await dialog.getByLabel("源码所在服务器").selectOption("srv_hk1");
    await dialog.getByLabel("项目资源").selectOption({ index: 1 });
    await dialog.getByRole("checkbox").check();
    await dialog.getByRole("button", { name: "保存关联" }).click();
    await notice("已保存").waitFor();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(repoNames).toEqual(["后端服务", "前端站点", "任务 Worker"]);
    const added = page.locator(".cv-dl-repo").nth(2);
    await expect.poll(() => added.getByRole("link", { name: "查看源码 ↗" }).getAttribute("href")).toBe("https://git.example.com/lingxi/worker");
    await expect.poll(() => added.textContent()).toContain("分支待确认");
    await expect.poll(() => added.textContent()).toContain("最近确认上线 暂无成功部署");

    await page.getByRole("button", { name: "编辑 任务 Worker" }).click();
    const edit = page.getByRole("dialog", { name: "编辑仓库关联" });
    await expect.poll(() => edit.getByLabel("已有 Git 仓库根目录").inputValue()).toBe("/srv/lingxi/worker");
    await expect.poll(() => edit.getByRole("checkbox").isChecked()).toBe(true);
    await edit.getByRole("button", { name: "解除关联" }).click();
    const confirm = page.getByRole("dialog", { name: "解除仓库关联" });
    await expect.poll(() => confirm.textContent()).toContain("解除「任务 Worker」的关联并停止检查。保留历史和工单，服务器文件不受影响。");
    await confirm.getByRole("button", { name: "确认解除" }).click();
    await confirm.waitFor({ state: "detached" });
    await expect.poll(repoNames).toEqual(["后端服务", "前端站点"]);
  });

  test("a ticket raised from an alert is copied for Codex", async () => {
    await open("/projects/prj_lingxi/alerts");
    const alertRow = page.locator(".cv-alert-row", { hasText: "任务失败：用户画像刷新" });
    await alertRow.getByRole("button", { name: "让 Agent 排查" }).click({ timeout: 15_000 });
    await page.waitForURL(/\/projects\/prj_lingxi\/agent/);
    const composer = page.getByRole("textbox", { name: "消息" });
    await expect.poll(() => composer.inputValue(), { timeout: 15_000 }).toContain("可交给 Codex 的工单");
    await page.getByRole("button", { name: "发送" }).click();

    // The agent files the ticket; its card leads to the delivery tab with the ticket open.
    const card = page.getByRole("link", { name: /已生成故障工单 · 查看详情/ });
    await card.waitFor({ timeout: 20_000 });
    await card.click();
    await page.waitForURL(/\/projects\/prj_lingxi\/delivery\?ticket=/);
    const ticketId = new URL(page.url()).searchParams.get("ticket")!;
    const dialog = page.getByRole("dialog", { name: "工单详情" });
    await dialog.waitFor({ timeout: 15_000 });
    await expect.poll(() => dialog.textContent()).toContain("关联告警 · 告警中");
    await settle();
    await screenshot(page, "delivery-ticket-light");

    await dialog.getByRole("button", { name: "复制给 Codex" }).click();
    await notice("已复制").waitFor();
    const prompt = await clipboard();
    const lines = prompt.split("\n");
    expect(lines[1]).toBe("");
    expect(lines[2]).toBe("项目 灵犀写作 · 工单 " + ticketId);
    expect(lines[3]).toMatch(/^故障 任务失败：用户画像刷新 · /);
    expect(lines[4]).toBe("服务 后端服务 https://git.example.com/lingxi/api.git");
    expect(lines).toContain("现场证据");
    expect(lines).toContain("核查故障版本、复现异常并补充回归测试。");
    await expect.poll(() => dialog.getByLabel("交接提示词").textContent()).toBe(prompt);

    await dialog.getByRole("button", { name: "关闭" }).first().click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => new URL(page.url()).search).toBe("");
    // Newest first, with the tab's own copy button.
    const first = page.locator(".cv-dl-ticket").first();
    await expect.poll(() => first.locator(".cv-dl-ticket-title").textContent()).toBe("任务失败：用户画像刷新");
    await expect.poll(() => page.locator(".cv-dl-ticket").count()).toBe(2);
  });

  test("the tab in the dark theme", async () => {
    await open("/projects/prj_lingxi/delivery", true);
    await expect.poll(repoNames, { timeout: 15_000 }).toEqual(["后端服务", "前端站点"]);
    await screenshot(page, "delivery-dark");
    await page.setViewportSize({ width: 390, height: 844 });
    await screenshot(page, "delivery-dark-narrow");
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.locator(".cv-dl-ticket-title").first().click();
    await page.getByRole("dialog", { name: "工单详情" }).waitFor();
    await settle();
    await screenshot(page, "delivery-ticket-dark");
  });
});
