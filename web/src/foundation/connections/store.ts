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
