import { parseBody } from "../api/protocol";
import { DEMO_CONNECTION, getActiveConnection, saveConnection, setActive } from "./store";

const TICKET = /^[0-9a-f]{48}$/;
const FRAGMENT = "#login=";
export const LOGIN_FAILED_PATH = "/connect?login=failed";

type Grant = { token: string; name: string; expiresAt: number };

function readGrant(body: unknown): Grant | null {
  if (!body || typeof body !== "object" || Array.isArray(body)) return null;
  const { token, name, expiresAt } = body as Record<string, unknown>;
  if (typeof token !== "string" || !token.startsWith("cv_web_")) return null;
  if (typeof name !== "string") return null;
  if (typeof expiresAt !== "number" || !Number.isSafeInteger(expiresAt)) return null;
  return { token, name, expiresAt };
}

async function exchange(ticket: string): Promise<boolean> {
  if (!TICKET.test(ticket)) return false;
  const { origin, protocol, hostname } = window.location;
  if (protocol !== "http:" && protocol !== "https:") return false;
  const res = await fetch(origin + "/api/login/exchange", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ticket }),
    mode: "same-origin",
    cache: "no-store",
    redirect: "error",
    credentials: "same-origin",
  });
  if (res.status < 200 || res.status >= 300) return false;
  const grant = readGrant(parseBody(await res.text()));
  // A grant that is already over would save a connection nobody can use.
  if (!grant || grant.expiresAt * 1000 <= Date.now()) return false;
  const conn = saveConnection({ url: origin, name: grant.name || hostname, token: grant.token, expiresAt: grant.expiresAt });
  setActive(conn.id);
  return true;
}

/** Trades a one-time ticket from "/connect#login=…" for a connection; runs once before the first render. */
export async function runLoginExchange(): Promise<void> {
  const { pathname, hash } = window.location;
  if (pathname !== "/connect" || !hash.startsWith(FRAGMENT)) return;
  const ticket = hash.slice(FRAGMENT.length);
  // The ticket leaves the address bar and history before anything else happens.
  window.history.replaceState(null, "", "/connect");
  let ok = false;
  try {
    ok = await exchange(ticket);
  } catch {
    ok = false;
  }
  window.history.replaceState(null, "", ok ? "/" : LOGIN_FAILED_PATH);
}

/** "?demo" in the address opens the demo when nothing else is active. */
export function applyDemoParam(): void {
  if (!new URLSearchParams(window.location.search).has("demo")) return;
  if (getActiveConnection()) return;
  setActive(DEMO_CONNECTION.id);
}
