// Turns prepared display code (see translate.ts) into the `Widget` component. Runs inside
// the frame only, which therefore carries no compiler.
export const NOT_FOUND = "代码中没有找到 function Widget({ ctx })";
export const COMPILE_FAILED = "组件编译失败：";
export const RUN_FAILED = "组件运行出错：";

export type Compiled = { ok: true; Widget: (props: { ctx: unknown }) => unknown } | { ok: false; error: string };

/** What guarded code runs with: the check, and timer functions that stay quiet once it stopped. */
export type GuardHooks = { tick: () => void; timers: Record<string, unknown> };

/** The parameter name guarded code reads its hooks from. */
export const HOOKS = "__cvGuard";

export const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** Evaluates prepared code; `guard` must be given exactly when the code was prepared with guards. */
export function evaluateWidget(js: string, react: unknown, guard?: GuardHooks): Compiled {
  let factory: (react: unknown, guard?: GuardHooks) => unknown;
  try {
    factory = new Function("React", HOOKS, js) as typeof factory;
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
