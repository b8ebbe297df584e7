import { mobilePlugin, type HostInfo } from "./detect";

// A bridge or plugin that throws instead of rejecting still counts as a failed call.
function settle(run: () => unknown): Promise<unknown> {
  try {
    return Promise.resolve(run());
  } catch (err) {
    return Promise.reject(err);
  }
}

export function callBridge(info: HostInfo, name: string, ...args: unknown[]): Promise<unknown> {
  const bridge = info.bridge;
  if (!bridge) return Promise.reject(new Error("no host bridge"));
  return settle(() => bridge.call(name, ...args));
}

export function callPlugin(info: HostInfo, plugin: string, method: string, arg: unknown): Promise<unknown> {
  const target = mobilePlugin(info, plugin);
  const fn = target?.[method];
  if (typeof fn !== "function") return Promise.reject(new Error(`no plugin ${plugin}.${method}`));
  return settle(() => (fn as (a: unknown) => unknown).call(target, arg));
}

export function hasPlugin(info: HostInfo, plugin: string): boolean {
  return mobilePlugin(info, plugin) !== null;
}
