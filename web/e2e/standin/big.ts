// A big installation for the stand-in: the demo's records copied out to 10,000 projects,
// 2,000 servers, 10,000 alerts, 5,000 tasks and 2,000 agent sessions. Copies get ids of
// their own ("<demo id>-<n>"); reads about one copy are answered from its demo original.
import { sessions } from "../../src/demo/agent";
import type { DemoBackend } from "./demo-backend";
import type { Fallback } from "./server";

export const BIG = { projects: 10_000, servers: 2_000, alerts: 10_000, tasks: 5_000, sessions: 2_000 } as const;
/** The project whose task board carries the big installation's tasks. */
export const BIG_TASK_PROJECT = "prj_lingxi";

type Json = Record<string, any>;

/** Each answer serialised once: the big ones take the stand-in a while to write. */
function once<T extends Record<string, unknown>>(answers: T): Record<keyof T, Buffer> {
  return Object.fromEntries(Object.entries(answers).map(([k, v]) => [k, Buffer.from(JSON.stringify(v))])) as Record<keyof T, Buffer>;
}

const copyId = (id: string, n: number) => (n === 0 ? id : `${id}-${n}`);
const ofCopy = (id: string) => id.replace(/-\d+$/, "");

/** `count` items made from `src` in turn, the n-th one shaped by `make(item, n, copy)`, copy 0 the original. */
function spread<T>(src: T[], count: number, make: (item: T, n: number, copy: number) => T): T[] {
  return Array.from({ length: count }, (_, n) => make(src[n % src.length], n, Math.floor(n / src.length)));
}

/** Seeds the demo's session list with the big installation's sessions (newest first, as the demo's own). */
function seedSessions(backend: DemoBackend) {
  const list = sessions(backend.service.world);
  const src = [...list];
  const base = Date.parse(src[src.length - 1]?.createdAt ?? new Date().toISOString()) / 1000;
  for (let n = src.length; n < BIG.sessions; n++) {
    const s = src[n % src.length];
    const at = new Date((base - n * 600) * 1000).toISOString();
    list.push({ ...s, id: `${s.id}-${n}`, projectId: "", title: `${s.title} ${n + 1}`, createdAt: at, updatedAt: at, items: s.items.map((i) => ({ ...i })) });
  }
}

/**
 * Wraps a demo backend so its list reads answer the big installation; every other call goes to
 * the demo, with a copy's id in the path turned back into its original's.
 */
export async function bigData(backend: DemoBackend): Promise<Fallback> {
  const read = async (path: string) => (await backend.handler("GET", path, null, {}))!.body as any;
  const overview: Json = await read("/api/overview");
  const servers: Json[] = await read("/api/servers");
  const alerts: Json[] = await read("/api/alerts");
  const tasks: Json[] = await read(`/api/tasks?project=${BIG_TASK_PROJECT}`);
  const srcProjects: Json[] = overview.projects;
  const projectIds = spread(srcProjects, BIG.projects, (p, _n, copy) => copyId(p.project.id, copy) as any) as unknown as string[];

  // Most projects of a big installation are small: one in ten keeps all its original's resources
  // and collectors, one in fifty its pinned tiles; the others keep two resources and one collector.
  const projects = spread(srcProjects, BIG.projects, (p, n, copy) =>
    copy === 0
      ? p
      : {
          ...p,
          project: { ...p.project, id: copyId(p.project.id, copy), name: `${p.project.name} ${copy + 1}`, order: n },
          ...(copy % 10 ? { resources: p.resources.slice(0, 2), collectors: p.collectors.slice(0, 1) } : {}),
          ...(copy % 50 ? { pinned: [], pinnedData: [] } : {}),
        },
  );
  const statusCount = (list: Json[]) => list.reduce<Record<string, number>>((m, x) => ((m[x.status] = (m[x.status] ?? 0) + 1), m), {});
  const bigServers = spread(servers, BIG.servers, (s, n, copy) =>
    copy === 0
      ? s
      : { ...s, id: copyId(s.id, copy), name: `${s.name} ${copy + 1}`, projectIds: (s.projectIds ?? []).map((_: string, k: number) => projectIds[(n * 5 + k) % BIG.projects]) },
  );
  const bigAlerts = spread(alerts, BIG.alerts, (a, n, copy) =>
    copy === 0 ? a : { ...a, id: copyId(a.id, copy), projectId: a.projectId ? projectIds[n % BIG.projects] : "", title: `${a.title} #${copy + 1}` },
  );
  const newest = Math.max(...tasks.map((t) => Date.parse(t.updatedAt)));
  const bigTasks = spread(tasks, BIG.tasks, (t, n, copy) => {
    if (copy === 0) return t;
    const at = (ms: number) => new Date(ms).toISOString();
    const updated = newest - n * 60_000;
    return { ...t, id: copyId(t.id, copy), externalId: `${t.externalId}-${copy}`, updatedAt: at(updated), startedAt: at(updated - 120_000) };
  }).sort((a, b) => String(b.updatedAt).localeCompare(String(a.updatedAt)));
  const open = bigAlerts.filter((a) => a.status !== "resolved");
  const answers = once({
    overview: {
      ...overview,
      projects,
      kpi: {
        ...overview.kpi,
        projects: projects.length,
        projectStatus: statusCount(projects),
        servers: bigServers.length,
        serverStatus: statusCount(bigServers),
        openAlerts: open.length,
        criticalAlerts: open.filter((a) => a.severity === "critical").length,
      },
    },
    projects: projects.map(({ pinned, pinnedData, ...rest }) => rest),
    servers: bigServers,
  });
  seedSessions(backend);

  return async (method, path, body, headers) => {
    const url = new URL(path, "http://standin");
    const q = url.searchParams;
    if (method === "GET") {
      if (url.pathname === "/api/overview") return { status: 200, body: answers.overview };
      if (url.pathname === "/api/projects") return { status: 200, body: answers.projects };
      if (url.pathname === "/api/servers") return { status: 200, body: answers.servers };
      if (url.pathname === "/api/alerts") {
        const status = q.get("status") ?? "";
        const list = !status ? bigAlerts : bigAlerts.filter((a) => (status === "open" ? a.status !== "resolved" : a.status === status));
        // The page asks for a count alone where it shows one.
        return { status: 200, body: q.get("count") === "1" ? { count: list.length } : list };
      }
      if (url.pathname === "/api/tasks") {
        const pid = q.get("project");
        const limit = Number(q.get("limit"));
        const list = bigTasks.filter((t) => !pid || t.projectId === pid);
        return { status: 200, body: limit > 0 ? list.slice(0, limit) : list };
      }
    }
    // A copy's own reads (detail, boards, changes) are its original's.
    const segs = url.pathname.split("/");
    if ((segs[2] === "projects" || segs[2] === "servers" || segs[2] === "alerts") && segs[3]) segs[3] = ofCopy(segs[3]);
    return backend.handler(method, segs.join("/") + url.search, body, headers);
  };
}
