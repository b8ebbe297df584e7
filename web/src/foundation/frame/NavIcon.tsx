import { Bell, Bot, Cable, FolderKanban, LayoutDashboard, LayoutGrid, Server, Settings } from "lucide-react";
import type { NavIcon as Name } from "./nav";

const ICONS = {
  overview: LayoutDashboard,
  projects: FolderKanban,
  servers: Server,
  boards: LayoutGrid,
  alerts: Bell,
  agent: Bot,
  external: Cable,
  settings: Settings,
} as const;

export function NavIcon({ name, size = 20 }: { name: Name; size?: number }) {
  const Icon = ICONS[name];
  return <Icon size={size} strokeWidth={1.8} aria-hidden="true" />;
}
