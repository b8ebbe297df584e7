// Prints the figures as one table and writes them as JSON.
// A figure passes when its value is within `max` and its ratio within `maxRatio` (each when
// given) and `ok` is not false; a figure with `pending` has no measurement yet.
import { readFileSync, writeFileSync } from "node:fs";

const [src, dest, runs] = process.argv.slice(2);
let text = "";
try {
  text = readFileSync(src, "utf8");
} catch {}
const figures = text.split("\n").filter(Boolean).map((l) => JSON.parse(l));
const rows = figures.map((f) => {
  if (f.pending) return { ...f, ratio: null, ok: null };
  const ratio = f.baseline ? f.value / f.baseline : null;
  const checks = [];
  if (f.max != null) checks.push(f.value <= f.max);
  // Equal medians may still differ in the last bits of a float.
  if (f.maxRatio != null && ratio != null) checks.push(ratio <= f.maxRatio * (1 + 1e-9));
  if (f.ok != null) checks.push(Boolean(f.ok));
  return { ...f, ratio, ok: checks.length ? checks.every(Boolean) : null };
});
const fmt = (v, unit) => (v == null || Number.isNaN(v) ? "—" : `${Number(Number(v).toPrecision(4))} ${unit ?? ""}`.trim());
const table = [["figure", "value", "baseline", "ratio", "target", "ok", "runs"]];
for (const r of rows) {
  table.push([
    r.name,
    r.pending ? "pending" : fmt(r.value, r.unit),
    r.pending ? r.pending : r.baselineName ? `${fmt(r.baseline, r.unit)} (${r.baselineName})` : "—",
    r.ratio == null ? "—" : `${r.ratio.toFixed(2)}×`,
    r.target ?? "—",
    r.ok == null ? "—" : r.ok ? "yes" : "NO",
    r.pending ? "—" : String(r.runs ?? runs),
  ]);
}
const widths = table[0].map((_, i) => Math.max(...table.map((row) => String(row[i]).length)));
for (const row of table) console.log(row.map((c, i) => String(c).padEnd(widths[i])).join("  ").trimEnd());
console.log(`\nmedians of ${runs} runs after one warm-up run unless "runs" says otherwise (sizes are measured once)`);
writeFileSync(dest, JSON.stringify({ runs: Number(runs), figures: rows }, null, 2));
