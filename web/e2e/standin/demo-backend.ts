// Lets the stand-in Panel server answer everything it does not know itself from
// the demo data service, so browser tests can drive real views over HTTP.
import { RequestError } from "../../src/foundation/api/errors";
import { createDemoService, type DemoService, type DemoServiceOptions } from "../../src/demo/service";
import type { Listener } from "../../src/demo/bus";
import { memoryStorage } from "../../src/demo/world";
import type { EventSource, Fallback, Standin } from "./server";

export type DemoBackend = {
  handler: Fallback;
  /** Feeds the service's events of a stream path (default "/api/stream") to cb; returns the unsubscribe. */
  onEvent(cb: Listener, path?: string): () => void;
  /** The service's event bus as the stand-in's stream source ("/api/stream" and the agent session streams). */
  events: EventSource;
  /** Lets the stand-in answer from this backend: its requests and its streams. */
  attach(standin: Pick<Standin, "setFallback" | "setEventSource">): void;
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
  const events: EventSource = (path, onEvent) => service.subscribe(path, (m) => onEvent({ type: m.type, data: m.data as Record<string, unknown> }));
  return {
    handler,
    onEvent: (cb, path = "/api/stream") => service.subscribe(path, cb),
    events,
    attach(standin) {
      standin.setFallback(handler);
      standin.setEventSource(events);
    },
    service,
  };
}
