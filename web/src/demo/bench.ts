// Benchmark entry: the cost of building every demo series, which the first demo request pays.
import { createRandom } from "./random";
import { generateAll } from "./series";

/** Generates every series from scratch `rounds` times and returns the mean elapsed milliseconds. */
export function benchGenerateAll(rounds = 1, nowSec = Math.floor(Date.now() / 1000)): number {
  let points = 0;
  const start = performance.now();
  for (let i = 0; i < rounds; i++) {
    for (const metrics of generateAll(createRandom(7), nowSec).values()) for (const p of metrics.values()) points += p.length;
  }
  const elapsed = (performance.now() - start) / rounds;
  // Keeps the work observable so it cannot be optimised away.
  if (points < 0) throw new Error("unreachable");
  return elapsed;
}
