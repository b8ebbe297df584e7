// Stands in for the runtime loader in unit tests: the frame's runtime is a separate build, so an
// empty script takes its place. One object throughout, as the real loader keeps what arrived.
import type { Runtime } from "./loader";

const runtime: Runtime = { script: "", css: "", prepare: (code: string) => ({ ok: true, js: code }) };

export const loadRuntime = () => Promise.resolve(runtime);
export const loadedRuntime = () => runtime;
