// A big installation (10,000 projects, 2,000 servers, 10,000 alerts, 2,000 agent sessions) from
// the stand-in: long screens render the rows near the viewport, and still reach every item in
// the server's order, search across all of them and keep their counts.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Locator } from "playwright-core";
import { launchBrowser, newPage, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { bigData, BIG } from "./standin/big";
import { demoBackend } from "./standin/demo-backend";
import { startStandin, type Standin } from "./standin/server";

const KEY = "cv_e2e_big_key_0123";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage | undefined;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ name: "大型安装", key: KEY });
  const backend = demoBackend();
  panel.setFallback(await bigData(backend));
  panel.setEventSource(backend.events);
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
  page = undefined;
});

async function open(path: string) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.addInitScript(
    ({ url, key }) => {
      localStorage.setItem("cv.connections", JSON.stringify([{ id: "big00001", name: "大型安装", url, token: key, kind: "server" }]));
      localStorage.setItem("cv.active", "big00001");
    },
    { url: panel.url, key: KEY },
  );
  await page.goto(path);
  return page;
}

async function read<T>(path: string): Promise<T> {
  const res = await fetch(panel.url + path, { headers: { Authorization: "Bearer " + KEY } });
  return (await res.json()) as T;
}

/** Scrolls the list's scroll parent (or the page) to its end (or top); returns the last item's text. */
function lastAfterScrolling(items: string, top = false) {
  return page!.evaluate(([sel, top]) => {
    const all = document.querySelectorAll(sel);
    const first = all[0];
    if (!first) return null;
    let s: Element | null = first.parentElement;
    while (s && !(/(auto|scroll)/.test(getComputedStyle(s).overflowY) && s.scrollHeight > s.clientHeight + 1)) s = s.parentElement;
    const scroller = s ?? document.scrollingElement!;
    scroller.scrollTop = top ? 0 : scroller.scrollHeight;
    return all[all.length - 1].textContent;
  }, [items, top] as const);
}

type Named = { name: string };
const SCREENS: { path: string; items: string; total: number; last: () => Promise<string> }[] = [
  {
    path: "/projects",
    items: ".cv-lanes > :not(.cv-windowed-spacer)",
    total: BIG.projects,
    last: async () => (await read<{ projects: { project: Named }[] }>("/api/overview")).projects.at(-1)!.project.name,
  },
  { path: "/servers", items: ".cv-srv-grid > :not(.cv-windowed-spacer)", total: BIG.servers, last: async () => (await read<Named[]>("/api/servers")).at(-1)!.name },
  {
    path: "/alerts",
    items: ".cv-alert-list > .cv-alert-row",
    total: BIG.alerts,
    last: async () => (await read<{ title: string }[]>("/api/alerts?status=open")).at(-1)!.title,
  },
];

/** Ways a person is in a row, and what shows it. */
const HELD: { path: string; what: string; control: string; hold: (control: Locator) => Promise<void>; holds: string }[] = [
  { path: "/alerts", what: "the focus", control: ".cv-alert-pick", hold: (c) => c.focus(), holds: ".cv-alert-pick:focus" },
  { path: "/servers", what: "open details", control: "summary", hold: (c) => c.click(), holds: "details[open]" },
];

describe("long screens of a big installation", () => {
  test.each(SCREENS)("$path renders the rows near the viewport and reaches the last item", async ({ path, items, total, last }) => {
    await open(path);
    const rows = page!.locator(items);
    await rows.first().waitFor();
    await expect.poll(() => rows.count()).toBeLessThan(total / 10);
    const expected = await last();
    await expect.poll(() => lastAfterScrolling(items)).toContain(expected);
  });

  test("lanes that come in while scrolling take their place without an entrance animation", async () => {
    await open("/");
    // Narrow: lanes stack their tiles and stand tall, so each scroll step brings new ones in.
    await page!.setViewportSize({ width: 390, height: 800 });
    const lanes = ".cv-lanes > .cv-lane";
    await page!.locator(lanes).first().waitFor();
    await expect.poll(() => lastAfterScrolling(lanes)).toBeTruthy();
    await expect
      .poll(() => page!.evaluate((sel) => [...document.querySelectorAll(sel)].every((l) => getComputedStyle(l).animationName === "none"), lanes))
      .toBe(true);
  });

  test("project search looks through every project, not only the rendered ones", async () => {
    await open("/projects");
    await expect.poll(() => page!.locator(".cv-projects-total").textContent()).toBe(String(BIG.projects));
    const lanes = page!.locator(".cv-lanes > :not(.cv-windowed-spacer)");
    await lanes.first().waitFor();
    await page!.getByRole("searchbox", { name: "搜索项目或标签" }).fill("Mira 官网 2500");
    await expect.poll(() => lanes.count()).toBe(1);
    await expect.poll(() => lanes.first().textContent()).toContain("Mira 官网 2500");
  });

  // The held row is marked in the document: the mark survives only if the very node stays mounted.
  test.each(HELD)("on $path a row holding $what stays mounted while the list scrolls far away and back", async ({ path, hold, control, holds }) => {
    const { items, last } = SCREENS.find((s) => s.path === path)!;
    await open(path);
    const row = page!.locator(items).filter({ has: page!.locator(control) }).first();
    await row.waitFor();
    await hold(row.locator(control));
    const place = () =>
      page!.evaluate((sel) => {
        const el = document.querySelector(sel);
        return el ? [...el.parentElement!.children].filter((c) => !c.classList.contains("cv-windowed-spacer")).indexOf(el) : -1;
      }, `${items}[data-held]`);
    await row.evaluate((el) => el.setAttribute("data-held", ""));
    const where = await place();
    const held = page!.locator(`${items}[data-held] ${holds}`);
    await expect.poll(() => held.count()).toBe(1);

    const expected = await last();
    await expect.poll(() => lastAfterScrolling(items)).toContain(expected);
    await expect.poll(() => held.count()).toBe(1);

    await expect.poll(() => lastAfterScrolling(items, true)).not.toContain(expected);
    await expect.poll(place).toBe(where);
    await expect.poll(() => held.count()).toBe(1);
  });

  test("the alerts' project field offers every project once it is in use", async () => {
    const alerts = await read<{ projectId: string }[]>("/api/alerts?status=open");
    const projectId = alerts.findLast((a) => a.projectId)!.projectId;
    const overview = await read<{ projects: { project: { id: string; name: string } }[] }>("/api/overview");
    const name = overview.projects.find((s) => s.project.id === projectId)!.project.name;
    await open("/alerts");
    const field = page!.getByRole("combobox", { name: "项目" });
    await page!.locator(".cv-alert-list > .cv-alert-row").first().waitFor();
    await field.focus();
    await field.selectOption({ label: name });
    await expect.poll(() => new URL(page!.url()).searchParams.get("project")).toBe(projectId);
    await expect.poll(() => page!.locator(".cv-alert-list .cv-alert-project").first().textContent()).toBe(name);
    await field.blur();
    await expect.poll(() => field.inputValue()).toBe(projectId);
  });

  test("the session list keeps loading older sessions as it is scrolled", async () => {
    await open("/agent");
    const entries = ".cv-chat-history-list li.cv-chat-entry";
    await page!.locator(entries).first().waitFor();
    // Twelve to a page: scrolling to the end pages in older sessions, newest first as before.
    const before = await page!.locator(entries).first().textContent();
    const older = page!.locator(entries, { hasText: "检查项目运行状况 41" });
    await expect.poll(async () => (await lastAfterScrolling(entries), older.count())).toBeGreaterThan(0);
    await expect.poll(() => page!.locator(entries).first().textContent()).toBe(before);
  });
});
