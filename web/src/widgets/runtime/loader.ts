// The runtime is fetched the first time a frame is shown, then kept: the frame's script
// (a chunk of its own) and the page-side compiler that prepares display code for it.
import type { Translated } from "./translate";

export type Runtime = { script: string; css: string; prepare: (code: string, guarded: boolean) => Translated };

let loading: Promise<Runtime> | null = null;
let loaded: Runtime | null = null;

export function loadRuntime(): Promise<Runtime> {
  loading ??= Promise.all([import("virtual:cv-display-runtime"), import("./translate")]).then(
    ([m, t]) => (loaded = { script: m.script, css: m.css, prepare: t.prepareCode }),
    (err) => {
      // A failed chunk load may succeed later (a flaky connection); do not keep the failure.
      loading = null;
      throw err;
    },
  );
  return loading;
}

/** The runtime when it has already arrived, so later frames skip the placeholder. */
export const loadedRuntime = (): Runtime | null => loaded;
