import { useEffect, useState } from "react";
import { resetQueryClient } from "../api/client";

export type Connection = {
  id: string;
  name: string;
  url: string;
  token: string;
  /** Unix seconds after which the connection no longer counts; only sign-in links set it. */
  expiresAt?: number;
  kind: "server" | "demo";
};

export const CONNECTIONS_KEY = "cv.connections";
export const ACTIVE_KEY = "cv.active";
export const CONNECTION_EVENT = "cv-connection";

export const DEMO_CONNECTION: Connection = Object.freeze({
  id: "demo",
  name: "演示数据",
  url: "demo://",
  token: "",
  kind: "demo",
}) as Connection;

type Navigate = (to: string, opts?: { replace?: boolean }) => void;

function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // Storage refused (private mode, quota): the session goes on without saving.
  }
}

function isExpired(c: { expiresAt?: unknown }, nowMs: number): boolean {
  if (c.expiresAt === undefined || c.expiresAt === null) return false;
  if (typeof c.expiresAt !== "number" || !Number.isFinite(c.expiresAt)) return true;
  return c.expiresAt * 1000 <= nowMs;
}

/** One stored record, or null when it is not a usable connection. */
function toConnection(raw: unknown): Connection | null {
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== "string" || !r.id || typeof r.url !== "string" || typeof r.token !== "string") return null;
  const c: Connection = {
    id: r.id,
    name: typeof r.name === "string" ? r.name : "",
    url: r.url,
    token: r.token,
    kind: "server",
  };
  if (r.expiresAt !== undefined && r.expiresAt !== null) c.expiresAt = r.expiresAt as number;
  return c;
}

/** Saved server connections, expired ones left out; storage is not rewritten. */
export function listConnections(nowMs = Date.now()): Connection[] {
  const text = readStorage(CONNECTIONS_KEY);
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const out: Connection[] = [];
  for (const raw of parsed) {
    const c = toConnection(raw);
    if (c && !isExpired(c, nowMs)) out.push(c);
  }
  return out;
}

export function getActiveConnection(): Connection | null {
  const id = readStorage(ACTIVE_KEY);
  if (id === null) return null;
  if (id === DEMO_CONNECTION.id) return DEMO_CONNECTION;
  return listConnections().find((c) => c.id === id) ?? null;
}

export function setActive(id: string | null): void {
  writeStorage(ACTIVE_KEY, id);
}

function freshId(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => (b % 36).toString(36)).join("");
}

/** Saves by exact url: keeps that record's id, forgets its other fields, moves it last. */
export function saveConnection(input: { name: string; url: string; token: string; expiresAt?: number }): Connection {
  const list = listConnections();
  const found = list.find((c) => c.url === input.url);
  const conn: Connection = {
    id: found?.id ?? freshId(),
    name: input.name,
    url: input.url,
    token: input.token,
    kind: "server",
  };
  if (input.expiresAt !== undefined) conn.expiresAt = input.expiresAt;
  const rest = list.filter((c) => c.url !== input.url);
  writeStorage(CONNECTIONS_KEY, JSON.stringify([...rest, conn]));
  return conn;
}

export function removeConnection(id: string): void {
  writeStorage(CONNECTIONS_KEY, JSON.stringify(listConnections().filter((c) => c.id !== id)));
  if (readStorage(ACTIVE_KEY) === id) setActive(null);
}

/** Removes a connection and returns what puts it back: same place in the list, active again if it was. */
export function removeWithUndo(id: string): () => void {
  const before = listConnections();
  const index = before.findIndex((c) => c.id === id);
  const removed = before[index];
  const wasActive = readStorage(ACTIVE_KEY) === id;
  removeConnection(id);
  return () => {
    if (!removed) return;
    const now = listConnections();
    // Saved again meanwhile (same url or id): that newer record wins.
    if (now.some((c) => c.id === removed.id || c.url === removed.url)) return;
    const kept = before.slice(0, index).filter((c) => now.some((n) => n.id === c.id)).length;
    writeStorage(CONNECTIONS_KEY, JSON.stringify([...now.slice(0, kept), removed, ...now.slice(kept)]));
    if (wasActive && readStorage(ACTIVE_KEY) === null) setActive(removed.id);
  };
}

/**
 * Changes a saved connection in place (same id, same place). A new url or key drops a login
 * ticket's expiry, and another record with the new url gives way, as saving does.
 */
export function updateConnection(id: string, change: { name: string; url: string; token: string }): Connection | null {
  const list = listConnections();
  const old = list.find((c) => c.id === id);
  if (!old) return null;
  const next: Connection = { id, name: change.name, url: change.url, token: change.token, kind: "server" };
  if (old.expiresAt !== undefined && old.url === change.url && old.token === change.token) next.expiresAt = old.expiresAt;
  writeStorage(
    CONNECTIONS_KEY,
    JSON.stringify(list.filter((c) => c.id === id || c.url !== change.url).map((c) => (c.id === id ? next : c))),
  );
  // The active server's address or key changed: nothing cached under the old one may show.
  if (readStorage(ACTIVE_KEY) === id && (old.url !== next.url || old.token !== next.token)) {
    resetQueryClient();
    window.dispatchEvent(new Event(CONNECTION_EVENT));
  }
  return next;
}

// Without a router's navigate, move the address and let the router catch up through popstate.
function moveTo(to: string, replace: boolean, navigate?: Navigate): void {
  if (navigate) {
    navigate(to, { replace });
    return;
  }
  if (replace) window.history.replaceState(null, "", to);
  else window.history.pushState(null, "", to);
  window.dispatchEvent(new PopStateEvent("popstate"));
}

/** Switches to a connection: nothing cached for the previous one survives. */
export function enterConnection(id: string, navigate?: Navigate): void {
  setActive(id);
  resetQueryClient();
  window.dispatchEvent(new Event(CONNECTION_EVENT));
  moveTo("/", true, navigate);
}

export function leaveConnection(navigate?: Navigate): void {
  setActive(null);
  resetQueryClient();
  window.dispatchEvent(new Event(CONNECTION_EVENT));
  moveTo("/connect", false, navigate);
}

/** The active connection, re-read whenever a connection is entered or left. */
export function useActiveConnection(): Connection | null {
  const [conn, setConn] = useState<Connection | null>(getActiveConnection);
  useEffect(() => {
    const reread = () => setConn(getActiveConnection());
    window.addEventListener(CONNECTION_EVENT, reread);
    reread();
    return () => window.removeEventListener(CONNECTION_EVENT, reread);
  }, []);
  return conn;
}
