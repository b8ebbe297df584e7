// The demo answers every read with the same shapes a real server must.
import { describe, expect, test } from "vitest";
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
} from "../foundation/api/queries";
import type { Guard } from "../foundation/api/shape";
import { deliveryShape } from "../delivery/api";
import { createDemoService } from "./service";
import { memoryStorage } from "./world";

const svc = createDemoService({ delay: 0, storage: memoryStorage() });
const PROJECTS = ["prj_lingxi", "prj_chaoxi", "prj_beidou", "prj_mira"];
const each = (make: (id: string) => string, guard: Guard): [string, Guard][] => PROJECTS.map((id) => [make(id), guard]);

const READS: [string, Guard][] = [
  ["/api/overview", overviewShape],
  ["/api/alerts?status=firing&count=1", firingCountShape],
  ...["firing", "resolved", "all"].map((s): [string, Guard] => ["/api/alerts?status=" + s, alertsShape]),
  ["/api/servers", serversShape],
  ["/api/channels", channelsShape],
  ["/api/settings", settingsShape],
  ["/api/agent/status", agentStatusShape],
  ...["24h", "7d"].flatMap((r) => each((id) => `/api/projects/${id}?range=${r}`, projectShape)),
  ...each((id) => `/api/tasks?project=${id}&limit=200`, tasksShape),
  ...each((id) => `/api/projects/${id}/delivery`, deliveryShape),
];

describe("demo reads have the shapes their views read", () => {
  test.each(READS)("%s", async (path, guard) => {
    const answer = await svc.request("GET", path);
    expect(guard(answer), JSON.stringify(answer).slice(0, 400)).toBe(true);
  });
});
