// Turns display source into the `Widget` component. Runs inside the frame only.
import { transform } from "sucrase";
import { addGuards, GUARD_NAME } from "./guard";

const HOOKS = "__cvGuard";

export const NOT_FOUND = "代码中没有找到 function Widget({ ctx })";
export const COMPILE_FAILED = "组件编译失败：";
export const RUN_FAILED = "组件运行出错：";

// The appended line names `Widget` only through typeof, so code without it still evaluates.
const FIND_WIDGET = '\nreturn typeof Widget === "function" ? Widget : null;';

export type Compiled = { ok: true; Widget: (props: { ctx: unknown }) => unknown } | { ok: false; error: string };

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** What guarded code runs with: the check, and timer functions that stay quiet once it stopped. */
export type GuardHooks = { tick: () => void; timers: Record<string, unknown> };

// Guarded code sees the hooked timers under their usual names. The code runs in an inner
// function, so its own top-level declarations of those names still compile.
const TIMER_NAMES = ["setTimeout", "setInterval", "requestAnimationFrame"];
const guardedBody = (js: string) =>
  `const ${GUARD_NAME} = ${HOOKS}.tick, {${TIMER_NAMES.join(", ")}} = ${HOOKS}.timers;\nreturn (function () {\n${addGuards(js)}\n}).call(this);`;

export function compileWidget(code: string, react: unknown, guard?: GuardHooks): Compiled {
  let factory: (react: unknown, guard?: GuardHooks) => unknown;
  try {
    const js = transform(code + FIND_WIDGET, {
      transforms: ["jsx", "typescript"],
      jsxRuntime: "classic",
      jsxPragma: "React.createElement",
      jsxFragmentPragma: "React.Fragment",
      production: true,
    }).code;
    factory = new Function("React", HOOKS, guard ? guardedBody(js) : js) as typeof factory;
  } catch (err) {
    return { ok: false, error: COMPILE_FAILED + messageOf(err) };
  }
  let found: unknown;
  try {
    found = factory(react, guard);
  } catch (err) {
    return { ok: false, error: RUN_FAILED + messageOf(err) };
  }
  if (typeof found !== "function") return { ok: false, error: NOT_FOUND };
  return { ok: true, Widget: found as (props: { ctx: unknown }) => unknown };
}
