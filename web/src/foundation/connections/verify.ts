import { joinUrl, parseBody } from "../api/protocol";

/** Asks the server who it is and checks the key; fails with the text the connect form shows. */
export async function verifyServer(url: string, key: string): Promise<{ name: string; version: string }> {
  let ping: Response;
  let text: string;
  try {
    ping = await fetch(joinUrl(url, "/api/ping"), { cache: "no-store" });
    text = await ping.text();
  } catch {
    throw new Error("无法连接服务器，请检查地址、端口与网络。");
  }
  if (ping.status < 200 || ping.status >= 300) throw new Error("服务端返回 HTTP " + ping.status);
  const info = parseBody(text);
  if (!info || typeof info !== "object" || (info as { app?: unknown }).app !== "corvane") {
    throw new Error("该地址不是 Corvane 服务端");
  }

  // A network failure here keeps the browser's own error text.
  const settings = await fetch(joinUrl(url, "/api/settings"), {
    cache: "no-store",
    headers: { Authorization: "Bearer " + key },
  });
  if (settings.status === 401) throw new Error("密钥不正确");
  if (settings.status < 200 || settings.status >= 300) throw new Error("HTTP " + settings.status);

  const { name, version } = info as { name?: unknown; version?: unknown };
  return { name: typeof name === "string" ? name : "", version: typeof version === "string" ? version : "" };
}
