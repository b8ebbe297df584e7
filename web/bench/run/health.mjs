// The health wall: pending until the wall has a benchmark hook of its own.
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { pending } from "./lib.mjs";

const HOOK = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../src/overview/health/bench.ts");
pending(
  "health wall",
  existsSync(HOOK) ? "its hook exists but is not measured yet" : "the wall has no benchmark hook yet (the route shows a placeholder)",
  "—",
);
