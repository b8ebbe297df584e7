// Records of servers, resources and collectors as these views read them.
// Every field may be missing: a server that leaves one out must not break the page.

import type { Sample } from "./charts";

export type Values = Record<string, number | null | undefined>;

export type ResourceRecord = {
  id: string;
  projectIds?: string[];
  kind?: string;
  provider?: string;
  name?: string;
  endpoint?: string;
  upstream?: string;
  serverId?: string;
  container?: string;
  meta?: Record<string, unknown>;
  notes?: string;
};

export type CollectorRecord = {
  id: string;
  projectId?: string;
  resourceId?: string;
  name?: string;
  type?: string;
  status?: string;
  lastStatus?: string;
  message?: string;
  lastMessage?: string;
  lastRun?: string;
  interval?: number;
  enabled?: boolean;
  metricPrefix?: string;
  config?: { url?: string; command?: string; serverId?: string; editor?: string; container?: string } & Record<string, unknown>;
  lastDurationMs?: number;
  lastValues?: Values;
  lastData?: Record<string, unknown>;
  failCount?: number;
};

export type DiskEntry = {
  device?: string;
  mount?: string;
  totalGb?: number;
  usedGb?: number;
  pct?: number;
  roles?: string[];
  volumes?: string[];
  directories?: string[];
};

export type HealthMonitor = {
  id: string;
  projectId?: string;
  metricPrefix?: string;
  interval?: number;
  lastRun?: string;
  lastValues?: Values;
  lastData?: { disks?: DiskEntry[] } & Record<string, unknown>;
};

export type ServerRecord = {
  id: string;
  name?: string;
  host?: string;
  port?: number;
  user?: string;
  authType?: string;
  hasPassword?: boolean;
  hasKey?: boolean;
  tags?: string[];
  facts?: Record<string, string | undefined>;
  status?: string;
  lastSeen?: string;
  lastError?: string;
  projectIds?: string[];
  collectors?: CollectorRecord[];
  monitor?: HealthMonitor;
};

export type LiveSummary = { total?: number; fresh?: number; lastRun?: string };

export type ServerProject = {
  id: string;
  name?: string;
  status?: string;
  openAlerts?: number;
  resources?: ResourceRecord[];
  collectors?: CollectorRecord[];
  topology?: { links?: unknown[] } & Record<string, unknown>;
};

export type ServerDetail = {
  server?: ServerRecord;
  projects?: ServerProject[];
  samples?: CollectorRecord[];
  live?: LiveSummary;
};

export type DiscoverResult = {
  facts?: Record<string, unknown>;
  containers?: { name?: string; image?: string; state?: string; status?: string; ports?: string }[];
  dockerNote?: string;
  disks?: string[];
};

export type LogEntry = { at?: string; status?: string; durationMs?: number; message?: string };

export type CollectorHistory = {
  type?: string;
  status?: string;
  host?: string;
  project?: string;
  container?: string;
  projectId?: string;
  lastRun?: string;
  interval?: number;
  lastValues?: Values;
  lastData?: { matchedContainer?: string; disks?: DiskEntry[] } & Record<string, unknown>;
  series?: Record<string, Sample[] | undefined>;
  logs?: LogEntry[];
};

/** The project answer (GET /api/projects/{id}) as far as the resources and collectors tabs read it. */
export type ProjectDetailLike = {
  summary?: { project?: { id?: string; name?: string }; resources?: ResourceRecord[] };
  collectors?: CollectorRecord[];
  /** Server records (read defensively: other views type them loosely). */
  servers?: readonly unknown[];
};
