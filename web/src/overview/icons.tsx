import {
  Activity,
  Box,
  CircleDot,
  Cloud,
  Database,
  Globe,
  HardDrive,
  ListChecks,
  ListOrdered,
  Monitor,
  Play,
  Server,
  ServerCog,
  Siren,
  type LucideIcon,
} from "lucide-react";

const KIND_ICONS: Record<string, LucideIcon> = {
  domain: Globe,
  cdn: Cloud,
  frontend: Monitor,
  backend: ServerCog,
  container: Box,
  database: Database,
  queue: ListOrdered,
  storage: HardDrive,
  server: Server,
};

export function KindIcon({ kind, size = 13 }: { kind: string; size?: number }) {
  const Icon = KIND_ICONS[kind] ?? CircleDot;
  return <Icon size={size} aria-hidden="true" className="cv-kind-icon" />;
}

const ACTIVITY_ICONS: Record<string, LucideIcon> = { task: ListChecks, alert: Siren, action: Play };

export function ActivityIcon({ kind, size = 15 }: { kind?: string; size?: number }) {
  const Icon = ACTIVITY_ICONS[kind ?? ""] ?? Activity;
  return <Icon size={size} aria-hidden="true" className="cv-activity-icon" data-kind={kind && ACTIVITY_ICONS[kind] ? kind : "other"} />;
}
