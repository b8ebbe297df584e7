import { useEffect, useState } from "react";
import { Dialog } from "../../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../../foundation/display/errorLine";
import { Skeleton } from "../../foundation/display/skeleton";
import { StatusLamp } from "../../foundation/display/status";
import { discoverServer } from "../api";
import type { DiscoverResult, ServerRecord } from "../types";

type Probe = { state: "waiting" } | { state: "failed"; message: string } | { state: "done"; result: DiscoverResult };

const factText = (v: unknown) => (v === null || v === undefined ? "" : typeof v === "object" ? JSON.stringify(v) : String(v));

/** Probes the machine once when opened and shows what came back. */
export function DiscoverDialog({ server, onClose }: { server: ServerRecord; onClose: () => void }) {
  const [probe, setProbe] = useState<Probe>({ state: "waiting" });
  const name = server.name || server.host || server.id;

  useEffect(() => {
    let live = true;
    discoverServer(server.id).then(
      (result) => live && setProbe({ state: "done", result: result && typeof result === "object" ? result : {} }),
      (err) => live && setProbe({ state: "failed", message: errorMessage(err) }),
    );
    return () => {
      live = false;
    };
  }, [server.id]);

  return (
    <Dialog title={"探查 " + name} wide onClose={onClose}>
      {probe.state === "waiting" ? (
        <Skeleton kind="list" />
      ) : probe.state === "failed" ? (
        <ErrorLine message={probe.message} />
      ) : (
        <DiscoverBody result={probe.result} name={name} />
      )}
    </Dialog>
  );
}

function DiscoverBody({ result, name }: { result: DiscoverResult; name: string }) {
  const facts = result.facts && typeof result.facts === "object" ? Object.entries(result.facts) : [];
  const containers = Array.isArray(result.containers) ? result.containers : [];
  const disks = Array.isArray(result.disks) ? result.disks : [];
  return (
    <div className="cv-srv-discover">
      {facts.length ? (
        <dl className="cv-srv-facts">
          {facts.map(([k, v]) => (
            <div key={k} className="cv-srv-fact">
              <dt>{k}</dt>
              <dd className="cv-mono">{factText(v)}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      <h3 className="cv-srv-sub">Docker 容器 · {containers.length}</h3>
      {containers.length ? (
        <div className="cv-srv-table-wrap">
          <table className="cv-srv-table">
            <thead>
              <tr>
                <th>名称</th>
                <th>镜像</th>
                <th>状态</th>
                <th>端口</th>
              </tr>
            </thead>
            <tbody>
              {containers.map((c, i) => (
                <tr key={(c.name ?? "") + i}>
                  <td className="cv-mono">{c.name}</td>
                  <td className="cv-mono cv-muted">{c.image}</td>
                  <td>
                    <span className="cv-srv-state">
                      <StatusLamp status={c.state === "running" ? "ok" : "down"} />
                      {c.status}
                    </span>
                  </td>
                  <td className="cv-mono cv-muted">{c.ports}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : (
        <p className="cv-muted">{result.dockerNote || "没有发现容器"}</p>
      )}
      {disks.length ? (
        <>
          <h3 className="cv-srv-sub">磁盘</h3>
          <pre className="cv-srv-code">{disks.join("\n")}</pre>
        </>
      ) : null}
      <p className="cv-field-hint">要把某个容器关联到项目并持续监控，打开 Agent 说“把 {name} 上的 xxx 容器加到项目 YYY”。</p>
    </div>
  );
}
