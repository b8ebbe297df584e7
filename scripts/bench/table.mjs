// Prints the figures as one table and writes them as JSON.
import { readFileSync, writeFileSync } from "node:fs";

const [src, dest, runs] = process.argv.slice(2);
const figures = readFileSync(src, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
const rows = figures.map((f) => {
  const ratio = f.baseline ? f.value / f.baseline : null;
  const ok = f.maxRatio != null && ratio != null ? ratio <= f.maxRatio : f.max != null ? f.value <= f.max : null;
  return { ...f, ratio, ok };
});
const fmt = (v, unit) => (v == null ? "—" : `${Number(v.toPrecision(4))} ${unit ?? ""}`.trim());
const table = [["figure", "value", "baseline", "ratio", "target", "ok"]];
for (const r of rows) {
  table.push([
    r.name,
    fmt(r.value, r.unit),
    r.baselineName ? `${fmt(r.baseline, r.unit)} (${r.baselineName})` : "—",
    r.ratio == null ? "—" : `${r.ratio.toFixed(2)}×`,
    r.target ?? "—",
    r.ok == null ? "—" : r.ok ? "yes" : "NO",
  ]);
}
const widths = table[0].map((_, i) => Math.max(...table.map((row) => String(row[i]).length)));
for (const row of table) console.log(row.map((c, i) => String(c).padEnd(widths[i])).join("  "));
console.log(`\nmedian of ${runs} runs after one warm-up run`);
writeFileSync(dest, JSON.stringify({ runs: Number(runs), figures: rows }, null, 2));
