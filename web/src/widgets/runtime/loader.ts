// The runtime's chunk is fetched the first time a frame is shown, then kept.
export type Runtime = { script: string; css: string };

let loading: Promise<Runtime> | null = null;
let loaded: Runtime | null = null;

export function loadRuntime(): Promise<Runtime> {
  loading ??= import("virtual:cv-display-runtime").then(
    (m) => (loaded = { script: m.script, css: m.css }),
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
