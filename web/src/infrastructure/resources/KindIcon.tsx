import { Archive, Box, Circle, Cloud, Database, Globe, HardDrive, Layers, Link2, Monitor, Server } from "lucide-react";
import type { ComponentType } from "react";

const ICONS: Record<string, ComponentType<{ size?: number; "aria-hidden"?: boolean }>> = {
  frontend: Monitor,
  backend: Server,
  cdn: Cloud,
  server: HardDrive,
  container: Box,
  database: Database,
  domain: Globe,
  queue: Layers,
  storage: Archive,
  origin: Link2,
};

export function KindIcon({ kind, size = 15 }: { kind: string | undefined; size?: number }) {
  const Icon = (kind && ICONS[kind]) || Circle;
  return <Icon size={size} aria-hidden={true} />;
}
