import type { Method } from "./protocol";

// The demo data service is a feature of its own; the app hands its loader in at start-up so the
// request function and the stream can reach it without the foundation importing it.
export type DemoService = {
  demoRequest(method: Method, path: string, body?: unknown): Promise<unknown>;
  demoSubscribe(path: string, onMessage: (msg: { type: string; data: object }) => void): () => void;
};

let loader: (() => Promise<DemoService>) | null = null;

/** Sets the loader and returns the one it replaces. */
export function provideDemoService(load: (() => Promise<DemoService>) | null): (() => Promise<DemoService>) | null {
  const previous = loader;
  loader = load;
  return previous;
}

export function loadDemoService(): Promise<DemoService> {
  return loader ? loader() : Promise.reject(new Error("演示数据不可用"));
}
