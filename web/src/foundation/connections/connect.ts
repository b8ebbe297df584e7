import { normaliseAddress, parseConnectionCode, targetOrigin } from "./code";
import { saveConnection, type Connection } from "./store";
import { verifyServer } from "./verify";

export type ConnectForm = { mode: "code" | "address"; code: string; address: string; key: string; name: string };
export type ConnectResult = { ok: true; connection: Connection; name: string } | { ok: false; message: string };

export const CODE_FORMAT_MESSAGE = "连接码格式不对：应以 cv1: 开头，可在服务器上执行 corvane info 查看";
export const INVALID_TARGET_MESSAGE = "请填写有效的 HTTP 或 HTTPS 地址和密钥";

export function hostName(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

/** Checks the form, verifies the server and saves the connection; the caller shows the outcome. */
export async function connectAction(form: ConnectForm): Promise<ConnectResult> {
  let url = normaliseAddress(form.address);
  let key = form.key.trim();
  let name = form.name.trim();

  if (form.mode === "code") {
    const code = parseConnectionCode(form.code);
    if (!code) return { ok: false, message: CODE_FORMAT_MESSAGE };
    url = code.url;
    key = code.token;
    name = name || code.name;
  }

  if (!targetOrigin(url) || !key) return { ok: false, message: INVALID_TARGET_MESSAGE };

  let server: { name: string; version: string };
  try {
    server = await verifyServer(url, key);
  } catch (err) {
    return { ok: false, message: err instanceof Error ? err.message : String(err) };
  }
  const chosen = name || server.name || hostName(url);
  const connection = saveConnection({ name: chosen, url, token: key });
  return { ok: true, connection, name: chosen };
}
