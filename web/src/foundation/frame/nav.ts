import { normaliseRange, type Range } from "../display/ranges";
import type { SkeletonKind } from "../display/skeleton";

export type NavEntry = { path: string; label: string; icon: NavIcon };
export type NavIcon = "overview" | "projects" | "servers" | "boards" | "alerts" | "agent" | "external" | "settings";

export const NAV_ENTRIES: readonly NavEntry[] = [
  { path: "/", label: "总控台", icon: "overview" },
  { path: "/projects", label: "项目", icon: "projects" },
  { path: "/servers", label: "服务器", icon: "servers" },
  { path: "/boards", label: "看板", icon: "boards" },
  { path: "/alerts", label: "告警", icon: "alerts" },
  { path: "/agent", label: "Agent", icon: "agent" },
  { path: "/external-agent", label: "外置 Agent", icon: "external" },
  { path: "/settings", label: "设置", icon: "settings" },
];

// "/" is active only on itself; any other entry also below its path.
export function isActive(entryPath: string, pathname: string): boolean {
  if (entryPath === "/") return pathname === "/";
  return pathname === entryPath || pathname.startsWith(entryPath + "/");
}

// "/projects/" + id and anything below it; the list itself is not a project route.
export function projectIdOf(pathname: string): string | null {
  const m = /^\/projects\/([^/]+)/.exec(pathname);
  if (!m) return null;
  try {
    return decodeURIComponent(m[1]);
  } catch {
    return m[1];
  }
}

export function isHealthRoute(pathname: string): boolean {
  return pathname === "/health" || pathname === "/health/";
}

export function rangeOf(search: string): Range {
  return normaliseRange(new URLSearchParams(search).get("range"));
}

export function alertBadgeCount(input: {
  onProjectRoute: boolean;
  firingCount?: number | null;
  overview?: { kpi?: { openAlerts?: unknown } | null } | null;
}): number {
  const raw = input.onProjectRoute ? input.firingCount : input.overview?.kpi?.openAlerts;
  return typeof raw === "number" && Number.isFinite(raw) && raw > 0 ? raw : 0;
}

export function badgeText(n: number): string {
  return n > 99 ? "99+" : String(n);
}

export function agentButtonLabel(onProjectRoute: boolean, projectLoaded: boolean): string {
  return onProjectRoute && projectLoaded ? "快速提问" : "Agent";
}

export function showAgentButton(pathname: string): boolean {
  return !/\/agent\/?$/.test(pathname);
}

// What a screen that loads on demand shows meanwhile; the settings skeleton unless the view has its own.
export function routeSkeleton(pathname: string): SkeletonKind {
  if (pathname === "/") return "overview";
  if (pathname === "/projects" || pathname === "/projects/") return "projects";
  if (projectIdOf(pathname) !== null) return "project";
  if (pathname === "/servers" || pathname === "/servers/") return "servers";
  if (pathname.startsWith("/servers/")) return "server";
  if (pathname === "/agent") return "chat";
  if (pathname === "/alerts") return "list";
  return "settings";
}
