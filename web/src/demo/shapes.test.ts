// The demo answers every read with the same shapes a real server must.
import { describe, expect, test } from "vitest";
import { sessionsShape, transcriptShape } from "../agent/api";
import { sharedBoardsShape } from "../boards/api";
import { deliveryShape } from "../delivery/api";
import { keysShape } from "../external-agent/api";
import {
  agentStatusShape,
  alertsShape,
  channelsShape,
  firingCountShape,
  overviewShape,
  projectShape,
  serversShape,
  settingsShape,
  tasksShape,
  widgetShape,
} from "../foundation/api/queries";
import { list, type Guard } from "../foundation/api/shape";
import { serverDetailShape } from "../infrastructure/api";
import { metricNamesShape, samplesShape } from "../infrastructure/charts/queries";
import { historyShape } from "../infrastructure/monitoring/queries";
import { usageShape } from "../infrastructure/resource-detail/api";
import { repositoryLinksShape } from "../infrastructure/map/queries";
import { updateStatusShape } from "../settings/upgrade";
import { createDemoService } from "./service";
import { memoryStorage } from "./world";

const svc = createDemoService({ delay: 0, storage: memoryStorage() });
const get = (path: string) => svc.request("GET", path) as Promise<any>;

/** Every read the views make, with the ids the demo itself hands out. */
async function reads(): Promise<[string, Guard][]> {
  const overview = await get("/api/overview");
  const projects: string[] = overview.projects.map((s: any) => s.project.id);
  const servers: string[] = (await get("/api/servers")).map((s: any) => s.id);
  const out: [string, Guard][] = [
    ["/api/overview", overviewShape],
    ["/api/alerts?status=firing&count=1", firingCountShape],
    ...["firing", "resolved", "all"].map((s): [string, Guard] => ["/api/alerts?status=" + s, alertsShape]),
    ["/api/servers", serversShape],
    ["/api/channels", channelsShape],
    ["/api/settings", settingsShape],
    ["/api/agent/status", agentStatusShape],
    ["/api/repository-links", repositoryLinksShape],
    ["/api/shared-boards", sharedBoardsShape],
    ["/api/external-agent/keys", keysShape],
    ["/api/update", updateStatusShape],
    ["/api/boards/overview?range=24h", list(widgetShape)],
    ...servers.map((id): [string, Guard] => ["/api/servers/" + id, serverDetailShape]),
  ];
  for (const id of projects) {
    out.push(
      ...["24h", "7d"].map((r): [string, Guard] => [`/api/projects/${id}?range=${r}`, projectShape]),
      [`/api/tasks?project=${id}&limit=200`, tasksShape],
      [`/api/projects/${id}/delivery`, deliveryShape],
      [`/api/boards/${id}`, list(widgetShape)],
      [`/api/metrics?project=${id}`, metricNamesShape],
      [`/api/agent/sessions?project=${id}&limit=30`, sessionsShape],
    );
    const detail = await get(`/api/projects/${id}?range=24h`);
    for (const c of detail.collectors ?? []) out.push([`/api/collectors/${c.id}/history?range=24h`, historyShape]);
    for (const r of detail.summary.resources ?? []) out.push([`/api/projects/${id}/resources/${r.id}/usage?range=24h`, usageShape]);
    for (const metric of (await get(`/api/metrics?project=${id}`)).slice(0, 3))
      out.push([`/api/metrics?project=${id}&metric=${encodeURIComponent(metric)}&range=24h&points=288`, samplesShape]);
    for (const s of (await get(`/api/agent/sessions?project=${id}&limit=30`)).slice(0, 2)) out.push([`/api/agent/sessions/${s.id}?turns=20`, transcriptShape]);
  }
  return out;
}

describe("demo reads have the shapes their views read", async () => {
  test.each(await reads())("%s", async (path, guard) => {
    const answer = await get(path);
    expect(guard(answer), JSON.stringify(answer).slice(0, 400)).toBe(true);
  });
});
