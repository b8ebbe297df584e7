import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, test } from "vitest";

// Shared code sits below every feature: nothing under foundation may reach a feature folder or
// the app, in code or in tests, statically or on demand.
const root = dirname(new URL(import.meta.url).pathname);

function files(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(join(dir, e.name)) : /\.(tsx?|css)$/.test(e.name) ? [join(dir, e.name)] : [],
  );
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+|\bvi\.(?:doM|m)ock\s*\(\s*|@import\s+(?:url\()?)["']([^"']+)["']/g;

/** Relative imports of a source text that leave the folder `base`, as written. */
export function outsideImports(text: string, fileDir: string, base: string): string[] {
  return [...text.matchAll(SPECIFIER)]
    .map((m) => m[1])
    .filter((target) => target.startsWith("."))
    .filter((target) => {
      const rel = relative(base, resolve(fileDir, target));
      return rel.startsWith("..") || rel.startsWith(sep);
    });
}

describe("foundation layering", () => {
  test.each([
    ['import { x } from "../../infrastructure/charts";', ["../../infrastructure/charts"]],
    ['const m = await import("../../demo/service");', ["../../demo/service"]],
    ['vi.doMock("../../demo/service", () => ({}));', ["../../demo/service"]],
    ['import "../../app/styles.css";', ["../../app/styles.css"]],
    ['@import "../../widgets/w.css";', ["../../widgets/w.css"]],
    ['import { y } from "../display/format";\nimport { z } from "react";', []],
  ])("the check finds %s", (text, found) => {
    expect(outsideImports(text, join(root, "connect"), root)).toEqual(found);
  });

  test("no file under foundation imports a feature folder or the app", () => {
    const self = new URL(import.meta.url).pathname;
    const offenders = files(root).filter((f) => f !== self).flatMap((file) =>
      outsideImports(readFileSync(file, "utf8"), dirname(file), root).map((target) => `${relative(root, file)}: ${target}`),
    );
    expect(offenders).toEqual([]);
  });
});
