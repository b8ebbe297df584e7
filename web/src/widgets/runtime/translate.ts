// Display source (JSX/TypeScript) to the plain script a frame evaluates. Runs in the page,
// once per source, inside the runtime's on-demand chunk: the frames then carry no compiler.
import { transform } from "sucrase";
import { COMPILE_FAILED, HOOKS, messageOf } from "./compile";
import { addGuards, GUARD_NAME } from "./guard";

// The appended line names `Widget` only through typeof, so code without it still evaluates.
const FIND_WIDGET = '\nreturn typeof Widget === "function" ? Widget : null;';

// Guarded code sees the hooked timers under their usual names. The code runs in an inner
// function, so its own top-level declarations of those names still compile.
const TIMER_NAMES = ["setTimeout", "setInterval", "requestAnimationFrame"];
const guardedBody = (js: string) =>
  `const ${GUARD_NAME} = ${HOOKS}.tick, {${TIMER_NAMES.join(", ")}} = ${HOOKS}.timers;\n` +
  `return (function () {\n${addGuards(js)}\n}).call(this);`;

export type Translated = { ok: true; js: string } | { ok: false; error: string };

export function translateCode(code: string, guarded: boolean): Translated {
  try {
    const js = transform(code + FIND_WIDGET, {
      transforms: ["jsx", "typescript"],
      jsxRuntime: "classic",
      jsxPragma: "React.createElement",
      jsxFragmentPragma: "React.Fragment",
      production: true,
    }).code;
    return { ok: true, js: guarded ? guardedBody(js) : js };
  } catch (err) {
    return { ok: false, error: COMPILE_FAILED + messageOf(err) };
  }
}

// Boards repeat the same source in many frames.
const cache = new Map<string, Translated>();
const CACHE_LIMIT = 200;

export function prepareCode(code: string, guarded: boolean): Translated {
  const key = (guarded ? "g" : "p") + code;
  let t = cache.get(key);
  if (!t) {
    t = translateCode(code, guarded);
    if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value!);
    cache.set(key, t);
  }
  return t;
}
