// The architecture map in headless Chromium, in demo mode: the project board's map, pan and zoom
// that never lay the cards out again, the resource detail, the resources tab and the server map.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Locator } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";

let browser: Browser;
let pages: PageServer;
let page: GuardedPage;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
});
afterEach(async () => {
  await page?.context().close();
});

async function open(path: string, opts: { dark?: boolean; width?: number } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize({ width: opts.width ?? 1440, height: 900 });
  await page.addInitScript((theme: string) => {
    if (sessionStorage.getItem("e2e.seeded")) return;
    sessionStorage.setItem("e2e.seeded", "1");
    localStorage.setItem("cv.active", "demo");
    localStorage.setItem("cv.theme", theme);
  }, opts.dark ? "dark" : "light");
  await page.goto(path);
}

const boardMap = () => page.locator(".cv-pj-arch .cv-map");
const region = (map: Locator) => map.locator(".cv-mapvp-region");
const sheetTransform = (map: Locator) => map.locator(".cv-mapvp-sheet").evaluate((el) => (el as HTMLElement).style.transform);
const scaleOf = (transform: string) => Number(/scale\(([\d.]+)\)/.exec(transform)?.[1]);

/** Marks every card element so a later look can tell whether React replaced or moved any. */
async function markCards(map: Locator) {
  return map.locator(".cv-map-card").evaluateAll((els) =>
    els.map((el, i) => {
      (el as unknown as { __mark: number }).__mark = i;
      const s = (el as HTMLElement).style;
      return `${el.getAttribute("data-node")}@${s.left},${s.top},${s.width},${s.height}`;
    }),
  );
}
const cardsNow = (map: Locator) =>
  map.locator(".cv-map-card").evaluateAll((els) =>
    els.map((el) => {
      const s = (el as HTMLElement).style;
      return { mark: (el as unknown as { __mark?: number }).__mark, at: `${el.getAttribute("data-node")}@${s.left},${s.top},${s.width},${s.height}` };
    }),
  );

describe("the project board's architecture map", () => {
  test("灵犀写作 draws its cards, frame and arrows; keys pan and zoom the sheet without laying it out again", async () => {
    await open("/projects/prj_lingxi");
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    await expect.poll(() => map.locator(".cv-map-wire").count()).toBe(6);
    // The four cards on hk-api-1 share one frame, with the server's readings in its head.
    const frame = map.locator('.cv-map-frame[data-frame="srv_hk1"]');
    await expect.poll(() => frame.count()).toBe(1);
    await expect.poll(() => frame.locator(".cv-map-frame-title").textContent()).toBe("hk-api-1");
    // Columns: the server leftmost, the CDN rightmost; every arrow points toward the CDN side.
    const x = async (id: string) => Number((await map.locator(`[data-node="${id}"]`).evaluate((el) => (el as HTMLElement).style.left)).replace("px", ""));
    const xs = await Promise.all(["res_l6", "res_l4", "res_l3", "res_l2", "res_l1"].map(x));
    expect([...xs].sort((a, b) => a - b)).toEqual(xs);
    await expect.poll(() => map.locator(`[data-node="res_l4"]`).textContent()).toContain("812 MB");
    // The API card links its deployed repository.
    await expect.poll(() => map.locator('[data-node="res_l3"] a[aria-label="打开 Git 仓库 · 后端服务"]').getAttribute("href")).toBe(
      "https://git.example.com/lingxi/api",
    );
    await screenshot(page, "map-board-light");

    const before = await markCards(map);
    const t0 = await sheetTransform(map);
    await region(map).focus();
    await page.keyboard.press("ArrowRight");
    const t1 = await sheetTransform(map);
    expect(t1).not.toBe(t0);
    await page.keyboard.press("=");
    await page.keyboard.press("=");
    const t2 = await sheetTransform(map);
    expect(scaleOf(t2)).toBeCloseTo(scaleOf(t1) * 1.44, 2);
    await expect.poll(() => map.getByRole("button", { name: "复位架构图" }).textContent()).toBe(Math.round(scaleOf(t2) * 100) + "%");
    await page.keyboard.press("ArrowDown");
    await expect.poll(() => sheetTransform(map)).not.toBe(t2);
    // The same card elements at the same places inside the sheet: nothing was laid out again.
    const after = await cardsNow(map);
    expect(after.map((c) => c.mark)).toEqual(before.map((_, i) => i));
    expect(after.map((c) => c.at)).toEqual(before);
    // The page itself did not scroll for the handled keys.
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(0);
    await page.keyboard.press("0");
    await expect.poll(() => sheetTransform(map)).toBe(t0);
  });

  test("Ctrl + wheel zooms about the pointer; a drag pans and the click that ends it opens nothing", async () => {
    await open("/projects/prj_lingxi");
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    const card = map.locator('[data-node="res_l3"] .cv-map-hit');
    const box = (await card.boundingBox())!;
    const px = box.x + box.width / 2;
    const py = box.y + box.height / 2;
    const s0 = scaleOf(await sheetTransform(map));
    await page.mouse.move(px, py);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    // One notch of −100 px reaches the largest step, e^0.35.
    await expect.poll(async () => scaleOf(await sheetTransform(map)) / s0).toBeCloseTo(Math.exp(0.35), 2);
    // The card under the pointer stays under it.
    const zoomed = (await card.boundingBox())!;
    expect(Math.abs(zoomed.x + zoomed.width / 2 - px)).toBeLessThan(2);
    expect(Math.abs(zoomed.y + zoomed.height / 2 - py)).toBeLessThan(2);

    const t = await sheetTransform(map);
    await page.mouse.move(px, py);
    await page.mouse.down();
    await page.mouse.move(px - 30, py + 10, { steps: 4 });
    await page.mouse.move(px - 60, py + 20, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => sheetTransform(map)).not.toBe(t);
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);

    // Tabbing to a card outside the visible part brings it into view.
    await page.keyboard.press("0");
    await map.getByRole("button", { name: "放大架构图" }).click();
    await map.getByRole("button", { name: "放大架构图" }).click();
    await map.getByRole("button", { name: "放大架构图" }).click();
    await region(map).focus();
    const regionBox = (await region(map).boundingBox())!;
    const cdnBox = async () => (await map.locator('[data-node="res_l1"]').boundingBox())!;
    // Zoomed about the middle, the rightmost card (the CDN) has left the visible part.
    await expect.poll(async () => (await cdnBox()).x + (await cdnBox()).width).toBeGreaterThan(regionBox.x + regionBox.width);
    const visited: string[] = [];
    for (let i = 0; i < 12 && !visited.includes("res_l1"); i++) {
      await page.keyboard.press("Tab");
      const focused = await page.evaluate(() => {
        const el = document.activeElement;
        const r = el?.getBoundingClientRect();
        return { node: el?.closest(".cv-map-card")?.getAttribute("data-node") ?? null, left: r?.left ?? 0, right: r?.right ?? 0 };
      });
      if (!focused.node) continue;
      visited.push(focused.node);
      // The focused element stands inside the region with 4 px to spare.
      expect(focused.left).toBeGreaterThanOrEqual(regionBox.x + 3.5);
      expect(focused.right).toBeLessThanOrEqual(regionBox.x + regionBox.width - 3.5);
    }
    expect(visited).toContain("res_l1");
  });

  test("the toolbar: 查看全图 shows the whole sheet; zooming stops at the smallest scale and at 4, disabling its button", async () => {
    await open("/projects/prj_lingxi");
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    const zoomOut = map.getByRole("button", { name: "缩小架构图" });
    const zoomIn = map.getByRole("button", { name: "放大架构图" });

    await zoomIn.click();
    await map.getByRole("button", { name: "查看全图" }).click();
    await expect.poll(() => region(map).getAttribute("data-fit")).toBe("true");
    const r = (await region(map).boundingBox())!;
    const s = (await map.locator(".cv-map-sheet").boundingBox())!;
    expect(s.x).toBeGreaterThanOrEqual(r.x + 7.5);
    expect(s.y).toBeGreaterThanOrEqual(r.y + 7.5);
    expect(s.x + s.width).toBeLessThanOrEqual(r.x + r.width - 7.5);
    expect(s.y + s.height).toBeLessThanOrEqual(r.y + r.height - 7.5);

    for (let i = 0; i < 20 && (await zoomOut.isEnabled()); i++) await zoomOut.click();
    await expect.poll(() => zoomOut.isDisabled()).toBe(true);
    await expect.poll(() => region(map).getAttribute("data-fit")).toBe("false");
    // This sheet fits at a larger scale, so the floor is 0.2.
    await expect.poll(async () => scaleOf(await sheetTransform(map))).toBeCloseTo(0.2, 5);
    // That far out the sheet is drawn without shadows and dashes.
    await expect.poll(() => region(map).getAttribute("data-far")).toBe("");
    await region(map).focus();
    await page.keyboard.press("-");
    await expect.poll(async () => scaleOf(await sheetTransform(map))).toBeCloseTo(0.2, 5);

    for (let i = 0; i < 20 && (await zoomIn.isEnabled()); i++) await zoomIn.click();
    await expect.poll(() => zoomIn.isDisabled()).toBe(true);
    await expect.poll(async () => scaleOf(await sheetTransform(map))).toBe(4);
    await expect.poll(() => region(map).getAttribute("data-far")).toBeNull();
    await expect.poll(() => map.getByRole("button", { name: "复位架构图" }).textContent()).toBe("400%");
  });

  test("a drag far out moves one picture of the sheet, and the sheet comes back when it ends", async () => {
    await open("/projects/prj_lingxi");
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    const zoomOut = map.getByRole("button", { name: "缩小架构图" });
    for (let i = 0; i < 20 && (await zoomOut.isEnabled()); i++) await zoomOut.click();
    await expect.poll(() => region(map).getAttribute("data-far")).toBe("");
    const shown = () =>
      region(map).evaluate((el) => {
        const canvas = el.querySelector<HTMLCanvasElement>(".cv-mapvp-picture")!;
        const sheet = getComputedStyle(el.querySelector(".cv-mapvp-sheet")!).opacity;
        if (!("picture" in (el as HTMLElement).dataset)) return { picture: false, sheet, width: canvas.width };
        const px = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
        let painted = 0;
        for (let i = 3; i < px.length; i += 4) if (px[i]) painted++;
        return { picture: painted > 0 && getComputedStyle(canvas).display === "block", sheet, width: canvas.width };
      });
    // A lone step keeps the sheet.
    await expect.poll(shown).toEqual({ picture: false, sheet: "1", width: 0 });

    const r = (await region(map).boundingBox())!;
    let x = r.x + r.width / 2;
    const y = r.y + 20;
    await page.mouse.move(x, y);
    await page.mouse.down();
    // Two moves back to back are a gesture; the drag goes on until the picture is seen.
    await expect
      .poll(async () => {
        await page.mouse.move((x -= 6), y);
        await page.mouse.move((x -= 6), y);
        const now = await shown();
        return now.picture && now.sheet;
      })
      .toBe("0");
    await page.mouse.up();
    await expect.poll(shown).toEqual({ picture: false, sheet: "1", width: 0 });
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
  });

  test("opening a card shows the resource detail with its usage, server choice and monitor", async () => {
    await open("/projects/prj_lingxi", { dark: true });
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    await screenshot(page, "map-board-dark");
    // A press that leaves the region before it drags, and is released outside, is forgotten:
    // the next press is a plain click again, not the second finger of a pinch.
    const hit = (await map.locator('.cv-map-hit[data-node="res_l4"]').boundingBox())!;
    const top = (await region(map).boundingBox())!.y;
    await page.mouse.move(hit.x + hit.width / 2, hit.y + hit.height / 2);
    await page.mouse.down();
    await page.mouse.move(hit.x + hit.width / 2, top - 40);
    await page.mouse.up();
    await map.locator('.cv-map-hit[data-node="res_l4"]').click();
    const dialog = page.getByRole("dialog", { name: "lingxi-api" });
    await dialog.waitFor();
    await dialog.getByText("采集日志").waitFor();
    await expect.poll(() => dialog.getByRole("combobox", { name: "所属服务器" }).inputValue()).toBe("srv_hk1");
    await expect.poll(() => dialog.getByRole("button", { name: "采集容器 CPU 和内存" }).count()).toBe(0);
    await dialog.getByText("lingxi-api → 写作 API").waitFor();
    await screenshot(page, "map-detail-dark");
    await page.keyboard.press("Escape");

    await map.locator('.cv-map-hit[data-node="res_l1"]').click();
    const cdn = page.getByRole("dialog", { name: "EdgeOne 加速" });
    await cdn.getByRole("group", { name: "选择用量曲线" }).waitFor();
    await expect.poll(() => cdn.getByRole("combobox", { name: "所属服务器" }).count()).toBe(0);
    await cdn.getByRole("button", { name: "昨日" }).click();
    await expect.poll(() => cdn.getByRole("button", { name: "昨日" }).getAttribute("aria-pressed")).toBe("true");
    await cdn.getByText("昨日用量").waitFor();
    await screenshot(page, "map-usage-dark");
  });
});

describe("touch on the map", () => {
  test("one finger drags; a second finger landing turns the drag into a pinch without a jump", async () => {
    await open("/projects/prj_lingxi");
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 2 });
    const touch = (type: "touchStart" | "touchMove" | "touchEnd" | "touchCancel", points: [number, number][]) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    const r = (await region(map).boundingBox())!;
    const cx = r.x + r.width / 2;
    const cy = r.y + r.height / 2;
    const parse = (t: string) => {
      const m = /translate\(([-\d.]+)px, ([-\d.]+)px\) scale\(([\d.]+)\)/.exec(t)!;
      return { x: Number(m[1]), y: Number(m[2]), scale: Number(m[3]) };
    };
    const t0 = parse(await sheetTransform(map));

    // The finger starts on a card; 20 px to the right moves the sheet by 20 px.
    await touch("touchStart", [[cx - 40, cy]]);
    for (let i = 1; i <= 4; i++) await touch("touchMove", [[cx - 40 + i * 5, cy]]);
    await expect.poll(async () => parse(await sheetTransform(map)).x - t0.x).toBeCloseTo(20, 1);
    const t1 = await sheetTransform(map);

    // The second finger lands: nothing moves yet.
    await touch("touchStart", [[cx - 20, cy], [cx + 40, cy]]);
    await expect.poll(() => sheetTransform(map)).toBe(t1);
    const before = parse(t1);
    const mid0 = cx + 10 - r.x;
    const sheetPoint = (mid0 - before.x) / before.scale;

    // Spread from 60 px apart to 140: the scale follows the distance, about the fingers' midpoint.
    for (let i = 1; i <= 4; i++) await touch("touchMove", [[cx - 20 - i * 10, cy], [cx + 40 + i * 10, cy]]);
    await expect.poll(async () => parse(await sheetTransform(map)).scale / before.scale).toBeCloseTo(140 / 60, 2);
    const after = parse(await sheetTransform(map));
    expect(after.x + sheetPoint * after.scale).toBeCloseTo(mid0, 0);
    await touch("touchEnd", []);
    // Ending on a card after the gesture opens nothing.
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
  });
});

describe("maps on the other screens", () => {
  test("the resources tab and the server detail draw their maps", async () => {
    await open("/projects/prj_mira/resources");
    const tab = page.locator(".cv-rt .cv-map");
    await expect.poll(() => tab.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(3);
    // Without settings the CDN is linked to the storage it serves from.
    await expect.poll(() => tab.locator('.cv-map-wire[data-from="res_m3"][data-to="res_m2"]').count()).toBe(1);
    await screenshot(page, "map-resources-tab");

    await page.goto("/servers/srv_hk1");
    const server = page.locator(".cv-srv-detail .cv-map");
    // Its resources other than the server record itself: the API and its two containers.
    await expect.poll(() => server.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(3);
    await page.getByRole("combobox", { name: "筛选项目架构" }).selectOption({ label: "北斗 API 网关" });
    await expect.poll(() => server.locator(".cv-map-card").count()).toBe(0);
    await page.getByText("暂无架构节点。在项目的「链路与资源」中关联这台服务器后，这里会自动汇总。").waitFor();
    await page.getByRole("combobox", { name: "筛选项目架构" }).selectOption({ label: "全部项目" });
    await expect.poll(() => server.locator(".cv-map-card").count()).toBe(3);
    await screenshot(page, "map-server");
  });

  test.each([
    [390, false],
    [390, true],
  ])("a phone (%s px, dark %s) opens the map with readable cards, panned sideways; 适应宽度 fits it to the width", async (width, dark) => {
    await open("/projects/prj_lingxi", { width, dark });
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    // The card names render at 11 px or more.
    const shownLabelPx = async () => {
      const size = await map.locator(".cv-map-card-label").first().evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
      return size * scaleOf(await sheetTransform(map));
    };
    await expect.poll(shownLabelPx).toBeGreaterThanOrEqual(10.99);
    const r = (await region(map).boundingBox())!;
    const s = (await map.locator(".cv-map-sheet").boundingBox())!;
    expect(s.x).toBeCloseTo(r.x + 8, 0);
    expect(s.x + s.width).toBeGreaterThan(r.x + r.width);
    await screenshot(page, `map-board-phone-${dark ? "dark" : "light"}`);

    await map.getByRole("button", { name: "适应宽度" }).click();
    await expect
      .poll(async () => {
        const [rr, ss] = [(await region(map).boundingBox())!, (await map.locator(".cv-map-sheet").boundingBox())!];
        return ss.x >= rr.x + 7 && ss.x + ss.width <= rr.x + rr.width - 7;
      })
      .toBe(true);
    await expect.poll(shownLabelPx).toBeLessThan(11);
    // The region shrinks with the sheet rather than leaving space around it.
    await expect
      .poll(async () => (await region(map).boundingBox())!.height - (await map.locator(".cv-map-sheet").boundingBox())!.height)
      .toBeLessThanOrEqual(18);
    await screenshot(page, `map-board-phone-width-${dark ? "dark" : "light"}`);
    await map.getByRole("button", { name: "复位架构图" }).click();
    await expect.poll(shownLabelPx).toBeGreaterThanOrEqual(10.99);
  });

  test("a wide window has no 适应宽度 button", async () => {
    await open("/projects/prj_lingxi", { width: 1360 });
    const map = boardMap();
    await expect.poll(() => map.locator(".cv-map-card").count(), { timeout: 15_000 }).toBe(6);
    await expect.poll(() => map.getByRole("button", { name: "查看全图" }).isVisible()).toBe(true);
    expect(await map.getByRole("button", { name: "适应宽度" }).count()).toBe(0);
  });

});
