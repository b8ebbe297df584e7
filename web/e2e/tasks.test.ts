// The business task board of 灵犀写作 in demo mode, driven in headless Chromium.
import { describe, expect, test } from "vitest";
import { animationsDone, demoPages, screenshot, type GuardedPage } from "./harness";

// The demo project's ingest token; it must never be drawn on the page.
const DEMO_INGEST_TOKEN = "cvi_demo_4f1c2a9b7e3d";

let page: GuardedPage;
const openDemo = demoPages();

async function open(path: string, dark = false) {
  page = await openDemo(path, dark);
  return page;
}

const settle = () => animationsDone(page);
const cards = () => page.locator(".cv-task-card");
const cardNames = () => page.locator(".cv-task-card .cv-task-name").allTextContents();
const summary = () => page.getByRole("group", { name: "按任务状态筛选" });
const summaryCounts = async () =>
  Object.fromEntries(
    await summary()
      .getByRole("button")
      .evaluateAll((els) => els.map((e) => [e.querySelector("span")?.textContent, e.querySelector(".cv-task-summary-count")?.textContent])),
  );

describe("task board", () => {
  test("the board of 灵犀写作 filters, orders and opens its tasks", async () => {
    await open("/projects/prj_lingxi/tasks");
    await expect.poll(() => cards().count(), { timeout: 15_000 }).toBe(14);
    await expect.poll(() => summaryCounts()).toEqual({ 全部任务: "14", 运行中: "1", 排队中: "1", 已完成: "11", 失败: "1", 已取消: "0" });
    // Running first, then queued, then the rest newest first.
    await expect.poll(async () => (await cardNames()).slice(0, 3)).toEqual(["关键词扩展", "落地页改写", "评论回复草稿"]);
    // One group only: no group selector.
    await expect.poll(() => page.getByRole("combobox", { name: "按分组筛选" }).count()).toBe(0);
    await screenshot(page, "tasks-light");

    const running = cards().first();
    const ran = async () => (await running.locator(".cv-task-progress-lead").textContent()) ?? "";
    const before = await ran();
    expect(before).toMatch(/^已运行\d\d:\d\d:\d\d$/);
    await expect.poll(ran, { timeout: 5_000 }).not.toBe(before);
    await expect.poll(() => running.getByRole("progressbar", { name: "任务进度" }).getAttribute("aria-valuenow")).toBe("64");

    await summary().getByRole("button", { name: /失败/ }).click();
    await expect.poll(() => cardNames()).toEqual(["用户画像刷新"]);
    await expect.poll(() => cards().first().locator(".cv-task-message").textContent()).toBe("上游模型 429 Too Many Requests，重试 3 次后放弃");

    // A search that matches only a success: the grid empties, the summary still counts it.
    await page.getByRole("searchbox", { name: "搜索任务" }).fill("周报");
    await expect.poll(() => cards().count()).toBe(0);
    await expect.poll(() => page.locator(".cv-empty-title").textContent()).toBe("没有符合条件的任务");
    await expect.poll(async () => (await summaryCounts())["已完成"]).toBe("1");
    await page.getByRole("combobox", { name: "任务排序" }).selectOption({ label: "耗时最长" });
    await page.getByRole("button", { name: "清除筛选" }).click();
    await expect.poll(() => cards().count()).toBe(14);
    await expect.poll(() => page.getByRole("combobox", { name: "任务排序" }).inputValue()).toBe("duration");
    const names = await cardNames();
    expect(names[0]).toBe("关键词扩展");
    expect(names[names.length - 1]).toBe("落地页改写");

    await page.getByRole("combobox", { name: "按更新时间筛选" }).selectOption({ label: "近 24 小时" });
    await expect.poll(() => cards().count()).toBe(14);

    await cards().first().click();
    const detail = page.getByRole("dialog", { name: "任务详情" });
    await expect.poll(() => detail.textContent()).toContain("外部 ID");
    const text = (await detail.textContent()) ?? "";
    expect(text).toContain("skill-121712");
    expect(text).toContain("第 7/11 段");
    expect(text).toMatch(/结束时间—/);
    await detail.getByRole("button", { name: "复制任务 ID" }).click();
    await page.locator(".cv-notice", { hasText: "已复制任务 ID" }).waitFor();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe("skill-121712");
    await settle();
    await screenshot(page, "tasks-detail-light");
  });

  test("the report dialog shows a placeholder; only the copy carries the ingest token", async () => {
    await open("/projects/prj_lingxi/tasks");
    await page.getByRole("button", { name: "上报接口" }).click({ timeout: 15_000 });
    const dialog = page.getByRole("dialog", { name: "任务上报接口" });
    await expect.poll(() => dialog.getByLabel("上报命令").textContent()).toContain("$CORVANE_INGEST_TOKEN");
    const preview = (await dialog.getByLabel("上报命令").textContent()) ?? "";
    expect(preview).toContain("https://corvane.example.com/api/ingest/prj_lingxi/tasks");
    expect(preview.split(" \\\n")).toHaveLength(4);

    await dialog.getByRole("button", { name: "复制完整命令（含密钥）" }).click();
    await page.locator(".cv-notice", { hasText: "已复制含密钥的命令，请勿发送到对话中" }).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    expect(copied).toContain("Authorization: Bearer " + DEMO_INGEST_TOKEN);
    expect(copied).not.toContain("\n");
    await expect.poll(() => page.locator("body").textContent()).not.toContain(DEMO_INGEST_TOKEN);
    await settle();
    await screenshot(page, "tasks-report-light");
  });

  test("the board in the dark theme", async () => {
    await open("/projects/prj_lingxi/tasks", true);
    await expect.poll(() => cards().count(), { timeout: 15_000 }).toBe(14);
    await screenshot(page, "tasks-dark");
    await page.setViewportSize({ width: 390, height: 844 });
    await screenshot(page, "tasks-dark-narrow");
    // On a phone the long command scrolls inside the dialog instead of widening it.
    await page.getByRole("button", { name: "上报接口" }).click();
    await settle();
    const box = (await page.getByRole("dialog", { name: "任务上报接口" }).boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(390);
    for (const name of ["复制上报密钥", "复制完整命令（含密钥）"]) {
      const b = (await page.getByRole("button", { name }).boundingBox())!;
      expect(b.x).toBeGreaterThanOrEqual(box.x);
      expect(b.x + b.width).toBeLessThanOrEqual(box.x + box.width);
    }
    await screenshot(page, "tasks-report-dark-narrow");
    await page.getByRole("dialog", { name: "任务上报接口" }).getByRole("button", { name: "关闭" }).click();
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.getByRole("button", { name: "上报接口" }).click();
    await settle();
    await screenshot(page, "tasks-report-dark");
  });

  test("a project without tasks invites the first report", async () => {
    await open("/projects/prj_mira/tasks");
    await page.getByText("还没有业务任务").waitFor({ timeout: 15_000 });
    await expect.poll(() => page.getByText("首次上报后，这里会自动显示任务状态、执行进度和耗时。").count()).toBe(1);
    for (const b of await summary().getByRole("button").all()) expect(await b.isDisabled()).toBe(true);
    await page.getByRole("button", { name: "接入任务上报" }).click();
    await page.getByRole("dialog", { name: "任务上报接口" }).waitFor();
  });
});
