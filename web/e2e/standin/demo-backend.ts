// Lets the stand-in Panel server answer everything it does not know itself from
// the demo data service, so browser tests can drive real views over HTTP.
import { RequestError } from "../../src/foundation/api/errors";
import { createDemoService, type DemoService, type DemoServiceOptions } from "../../src/demo/service";
import type { Listener } from "../../src/demo/bus";
import { memoryStorage } from "../../src/demo/world";
import type { Fallback } from "./server";

export type DemoBackend = {
  handler: Fallback;
  /** Feeds the service's events of a stream path (default "/api/stream") to cb; returns the unsubscribe. */
  onEvent(cb: Listener, path?: string): () => void;
  service: DemoService;
};

const METHODS = new Set(["GET", "POST", "PATCH", "DELETE"]);

export function demoBackend(opts: DemoServiceOptions = {}): DemoBackend {
  // Node has no localStorage: shared boards live in memory for the life of the backend.
  const service = createDemoService({ delay: 0, storage: memoryStorage(), ...opts });
  const handler: Fallback = async (method, path, body) => {
    const m = method.toUpperCase();
    if (!METHODS.has(m)) return undefined;
    try {
      const answer = await service.request(m as "GET", path, body ?? undefined);
      return { status: 200, body: answer ?? null };
    } catch (err) {
      if (err instanceof RequestError) return { status: err.status || 400, body: { error: err.message } };
      return { status: 500, body: { error: err instanceof Error ? err.message : String(err) } };
    }
  };
  return {
    handler,
    onEvent: (cb, path = "/api/stream") => service.subscribe(path, cb),
    service,
  };
}
