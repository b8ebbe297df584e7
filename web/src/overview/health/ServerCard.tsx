import { ArrowUpRight, Server } from "lucide-react";
import { StatusLamp, StatusPill } from "../../foundation/display/status";
import type { LiveSource } from "../../infrastructure/live/reading";
import type { ServerRecord } from "../../infrastructure/map";
import { cardGauges, cardLiveLine, rateText } from "./rules";

/** A server's card: a plain function, as the wall draws a few of them and none holds state. */
export function serverCard(server: ServerRecord, source: LiveSource, now: number) {
  const line = cardLiveLine(server, source, now);
  const values = server.monitor?.lastValues as Record<string, unknown> | undefined;
  return (
    <a key={server.id} className="cv-card cv-hw-server" href={"/servers/" + encodeURIComponent(server.id)}>
      <div className="cv-hw-server-head">
        <Server size={15} aria-hidden="true" />
        <strong className="cv-hw-server-name">{server.name || server.host}</strong>
        <StatusPill status={server.status} />
        <ArrowUpRight size={14} aria-hidden="true" className="cv-hw-arrow" />
      </div>
      <div className="cv-hw-server-sub cv-muted">
        <span className="cv-hw-server-os">{server.facts?.os || server.host}</span>
        {line.live ? (
          <span className="cv-hw-server-live">
            <StatusLamp status="ok" />
            {line.text}
          </span>
        ) : (
          <span className="cv-hw-server-cached">{line.text}</span>
        )}
      </div>
      {values ? (
        <>
          <div className="cv-hw-gauges">
            {cardGauges(values).map((g) => (
              <div key={g.name} className="cv-hw-gauge" title={g.title}>
                <span className="cv-hw-gauge-name">{g.name}</span>
                <span className="cv-hw-gauge-bar" aria-hidden="true">
                  <i style={{ width: `${Math.max(0, Math.min(100, g.pct ?? 0))}%`, background: g.color }} />
                </span>
                <b className="cv-hw-gauge-value cv-num">{g.text}</b>
              </div>
            ))}
          </div>
          <div className="cv-hw-net cv-muted cv-num">
            <span>{"入站 " + rateText(values.net_rx_kbps)}</span>
            <span>{"出站 " + rateText(values.net_tx_kbps)}</span>
          </div>
        </>
      ) : null}
    </a>
  );
}
