// The demo connection's stand-in for the Panel server. Loaded on demand by the
// request function and the stream reader, so it stays out of the main bundle.
import { RequestError } from "./errors";
import { route, type Method } from "./router";
import type { Listener } from "./bus";
import { createWorld, type StorageLike, type World } from "./world";

export type DemoServiceOptions = {
  /** Clock in milliseconds (Date.now by default). */
  now?: () => number;
  /** Answer delay in milliseconds; by default uniformly 120–280 ms. */
  delay?: number | (() => number);
  storage?: StorageLike;
};

export type DemoService = {
  request(method: Method, path: string, body?: unknown): Promise<unknown>;
  subscribe(path: string, onMessage: Listener): () => void;
  world: World;
};

const json = <T>(v: T): T => (v === undefined ? v : JSON.parse(JSON.stringify(v)));

export function createDemoService(opts: DemoServiceOptions = {}): DemoService {
  const world = createWorld({ now: opts.now, storage: opts.storage });
  const delay = opts.delay ?? (() => 120 + Math.random() * 160);
  return {
    world,
    async request(method, path, body) {
      const ms = typeof delay === "function" ? delay() : delay;
      if (ms > 0) await new Promise((resolve) => setTimeout(resolve, ms));
      try {
        // Copies both ways, as over the wire: callers never share objects with the service.
        return json(route(world, method, path, json(body)));
      } catch (err) {
        if (err instanceof RequestError) throw err;
        throw new RequestError(err instanceof Error ? err.message : String(err), 500);
      }
    },
    subscribe: (path, onMessage) => world.bus.subscribe(path, onMessage),
  };
}

let instance: DemoService | null = null;
const service = () => (instance ??= createDemoService());

export function demoRequest(method: Method, path: string, body?: unknown): Promise<unknown> {
  return service().request(method, path, body);
}

export function demoSubscribe(path: string, onMessage: (msg: { type: string; data: object }) => void): () => void {
  return service().subscribe(path, onMessage);
}
