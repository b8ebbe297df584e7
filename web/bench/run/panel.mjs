// The built page against the stand-in Panel server: the server answers from the demo data,
// serves the page tree itself, and the page starts with a saved connection to it.
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const WEB_DIST = path.resolve(process.env.BENCH_WEB_DIST ?? path.join(ROOT, "web/dist"));
const NODE_DIR = process.env.BENCH_NODE_DIR ?? path.join(ROOT, "build-bench/node");

const { startStandin, demoBackend, bigData } = await import(path.join(NODE_DIR, "standin.mjs"));

/**
 * Starts a stand-in with the demo data behind it. `shape(path, answer)` may rewrite an answer
 * of the demo data before it leaves; `big` answers from the big installation's data set instead.
 */
export async function startPanel({ shape, big = false } = {}) {
  const standin = await startStandin({ pageRoot: WEB_DIST });
  const backend = demoBackend();
  const handler = big ? await bigData(backend) : backend.handler;
  standin.setFallback(async (method, p, body, headers) => {
    const answer = await handler(method, p, body, headers);
    return shape && answer && answer.status === 200 ? { ...answer, body: shape(p, answer.body) } : answer;
  });
  return { standin, backend };
}

/** Init script arguments that save one connection to `standin` and make it the active one. */
export function connectionInit(standin) {
  return {
    init: ({ url, key }) => {
      // Top document only: display-code frames are sandboxed and have no storage.
      if (window !== window.top) return;
      localStorage.setItem("cv.connections", JSON.stringify([{ id: "bench001", name: "bench", url, token: key }]));
      localStorage.setItem("cv.active", "bench001");
    },
    initArg: { url: standin.url, key: standin.key },
  };
}

/** A GET with the stand-in's key, for reading demo records from Node. */
export async function apiGet(standin, p) {
  const res = await fetch(standin.url + p, { headers: { Authorization: "Bearer " + standin.key } });
  if (!res.ok) throw new Error(`GET ${p}: ${res.status}`);
  return res.json();
}

/**
 * `count` stream events spread over `projectIds`: collector, metrics and task changes and
 * resolved alerts (not first firings, so no notice each).
 */
export function streamEvents(projectIds, count) {
  const out = [];
  for (let i = 0; i < count; i++) {
    const projectId = projectIds[i % projectIds.length];
    switch (i % 4) {
      case 0:
        out.push({ type: "collector", data: { projectId, id: "col_" + (i % 16), serverId: "local" } });
        break;
      case 1:
        out.push({ type: "metrics", data: { projectId } });
        break;
      case 2:
        out.push({ type: "task", data: { projectId, id: "tsk_" + (i % 50) } });
        break;
      default:
        out.push({ type: "alert", data: { projectId, status: "resolved", count: 2, title: "bench" } });
    }
  }
  return out;
}
