// The records of the overview and project answers, as far as these views read them.
// Every field is optional: a server that leaves one out must not break the page.

import type { Sample } from "../infrastructure/charts";
import type { WidgetRecord } from "../widgets/WidgetCard";

export type { WidgetRecord };

export type ProjectRecord = {
  id: string;
  name: string;
  description?: string;
  tags?: string[];
  memory?: string;
  memorySources?: MemorySource[];
};

export type MemorySource = { path?: string; serverId?: string; bytes?: number; loadedAt?: string };

export type ResourceRecord = {
  id: string;
  kind?: string;
  provider?: string;
  name?: string;
  container?: string;
  upstream?: string;
  projectIds?: string[];
};

export type CollectorShort = {
  id: string;
  name?: string;
  type?: string;
  resourceId?: string;
  status?: string;
  lastStatus?: string;
  message?: string;
  lastMessage?: string;
  lastRun?: string;
  enabled?: boolean;
};

export type TaskCounts = Partial<Record<"success" | "failed" | "cancelled" | "running" | "queued" | "total", number>>;

export type ActivityItem = { id: string; projectId?: string; kind?: string; text?: string; at?: string };

export type AlertItem = {
  id: string;
  projectId?: string;
  severity?: string;
  title?: string;
  message?: string;
  createdAt?: string;
};

export type ProjectSummary = {
  project: ProjectRecord;
  status?: string;
  resources?: ResourceRecord[];
  collectors?: CollectorShort[];
  openAlerts?: number;
  tasks24h?: TaskCounts;
  pinnedData?: WidgetRecord[];
  lastActivity?: ActivityItem | null;
};

export type Kpi = {
  projects?: number;
  projectStatus?: Partial<Record<string, number>>;
  servers?: number;
  serverStatus?: Partial<Record<string, number>>;
  openAlerts?: number;
  tasks24h?: TaskCounts;
  collectors?: { total?: number };
};

export type Overview = {
  kpi?: Kpi;
  projects?: ProjectSummary[];
  board?: WidgetRecord[];
  activity?: ActivityItem[];
  alerts?: AlertItem[];
};

export type ActionRecord = {
  id: string;
  name?: string;
  description?: string;
  target?: string;
  command?: string;
  guard?: string;
  guardGroup?: string;
  lastRun?: string;
  lastResult?: string;
};

export type LiveSummary = { total?: number; fresh?: number; lastRun?: string };

export type ProjectDetail = {
  summary?: ProjectSummary;
  collectors?: CollectorShort[];
  board?: WidgetRecord[];
  actions?: ActionRecord[];
  servers?: unknown[];
  live?: LiveSummary;
};

export type { Sample };
