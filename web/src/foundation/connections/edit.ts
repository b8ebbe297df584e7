import { normaliseAddress, targetOrigin } from "./code";
import { hostName, INVALID_TARGET_MESSAGE, type ConnectResult } from "./connect";
import { updateConnection, type Connection } from "./store";
import { verifyServer } from "./verify";

export type EditForm = { name: string; address: string; key: string };

/**
 * Changes a saved connection. A new address or key is checked with the server first, as when
 * adding; an empty key field keeps the current key.
 */
export async function editAction(conn: Connection, form: EditForm): Promise<ConnectResult> {
  const url = normaliseAddress(form.address);
  const key = form.key.trim() || conn.token;
  let name = form.name.trim();
  if (url !== conn.url || key !== conn.token) {
    if (!targetOrigin(url)) return { ok: false, message: INVALID_TARGET_MESSAGE };
    let server: { name: string; version: string };
    try {
      server = await verifyServer(url, key);
    } catch (err) {
      return { ok: false, message: err instanceof Error ? err.message : String(err) };
    }
    name = name || server.name;
  }
  const chosen = name || hostName(url);
  const connection = updateConnection(conn.id, { name: chosen, url, token: key });
  return connection ? { ok: true, connection, name: chosen } : { ok: false, message: "该连接已不存在" };
}
