import { useState } from "react";
import { useNavigate } from "react-router";
import { KeyRound, LoaderCircle, LogOut, Plug } from "lucide-react";
import { api } from "../foundation/api/request";
import { obj, str } from "../foundation/api/shape";
import { leaveConnection, saveConnection, type Connection } from "../foundation/connections/store";
import { Dialog } from "../foundation/display/dialog";
import { errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import { Panel } from "./Panel";

export const ROTATE_QUESTION = "生成新连接密钥后，其他设备需要重新连接，所有外置 Agent 密钥将同时撤销。继续？";

/** Asks for a new key and saves the connection again under it; the old key stays when anything fails. */
export async function rotateKey(connection: Connection): Promise<boolean> {
  try {
    const res = await api.post<{ token?: unknown }>("/api/settings/rotate-token", {}, obj({ token: str }));
    const token = typeof res?.token === "string" ? res.token.trim() : "";
    if (!token) throw new Error("服务端没有返回新的连接密钥");
    // Same address, so the stored record keeps its id and stays the active one.
    saveConnection({ name: connection.name, url: connection.url, token });
    notify("密钥已更新，本设备已自动切换");
    return true;
  } catch (err) {
    notify(errorMessage(err), "error");
    return false;
  }
}

export function ConnectionPanel({ connection, version }: { connection: Connection; version: string | undefined }) {
  const navigate = useNavigate();
  const [asking, setAsking] = useState(false);
  const [rotating, setRotating] = useState(false);
  const demo = connection.kind === "demo";

  const rotate = async () => {
    setAsking(false);
    setRotating(true);
    await rotateKey(connection);
    setRotating(false);
  };

  return (
    <Panel icon={<Plug size={18} />} title="连接">
      <dl className="cv-set-facts">
        <dt>名称</dt>
        <dd>{connection.name}</dd>
        <dt>地址</dt>
        <dd>{demo ? "演示数据（浏览器内）" : <span className="cv-mono">{connection.url}</span>}</dd>
        <dt>服务端版本</dt>
        <dd>{version ?? "—"}</dd>
      </dl>
      <div className="cv-set-actions">
        <button type="button" className="cv-btn" onClick={() => leaveConnection(navigate)}>
          <LogOut size={15} aria-hidden="true" />
          {" 切换 / 断开"}
        </button>
        {demo ? null : (
          <button type="button" className="cv-btn" disabled={rotating} onClick={() => setAsking(true)}>
            {rotating ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : <KeyRound size={15} aria-hidden="true" />}
            {" 重新生成连接密钥"}
          </button>
        )}
      </div>
      <Dialog
        open={asking}
        title="重新生成连接密钥"
        onClose={() => setAsking(false)}
        footer={
          <>
            <button type="button" className="cv-btn" onClick={() => setAsking(false)}>
              取消
            </button>
            <button type="button" className="cv-btn cv-btn-primary" onClick={() => void rotate()}>
              继续
            </button>
          </>
        }
      >
        <p>{ROTATE_QUESTION}</p>
      </Dialog>
    </Panel>
  );
}
