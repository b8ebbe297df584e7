// ad-hoc: node e2e/.lead-shots.mjs DIST route1 route2 ...
import { chromium } from "playwright-core";
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
const dist = process.argv[2];
const routes = process.argv.slice(3);
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2", ".woff": "font/woff" };
const srv = http.createServer((req, res) => {
  let p = decodeURIComponent(new URL(req.url, "http://x").pathname);
  let f = path.join(dist, p);
  if (!fs.existsSync(f) || fs.statSync(f).isDirectory()) { if (path.extname(p)) { res.writeHead(404); return res.end(); } f = path.join(dist, "index.html"); }
  res.writeHead(200, { "content-type": types[path.extname(f)] ?? "application/octet-stream" });
  fs.createReadStream(f).pipe(res);
}).listen(0, "127.0.0.1");
await new Promise((r) => srv.on("listening", r));
const base = `http://127.0.0.1:${srv.address().port}`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--disable-background-networking","--disable-component-update","--disable-sync","--no-first-run","--disable-quic"] });
for (const theme of ["light", "dark"]) for (const [w, h] of [[1440, 900], [390, 844]]) {
  const ctx = await browser.newContext({ viewport: { width: w, height: h } });
  const page = await ctx.newPage();
  page.on("pageerror", (e) => console.log("pageerror", e.message));
  await page.goto(base + "/connect");
  await page.evaluate((t) => { localStorage.setItem("cv.theme", t); }, theme);
  for (const r of routes) {
    if (r !== "/connect") await page.evaluate(() => localStorage.setItem("cv.active", "demo"));
    await page.goto(base + r);
    await page.waitForTimeout(2500);
    const name = `${r.replace(/[^a-z0-9]+/gi, "_") || "root"}-${theme}-${w}.png`;
    await page.screenshot({ path: `/tmp/shots/${name}`, fullPage: process.env.FULL === "1" });
    console.log(name);
  }
  await ctx.close();
}
await browser.close(); srv.close();
