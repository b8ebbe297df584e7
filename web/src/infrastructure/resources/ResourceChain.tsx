import { ArrowRight } from "lucide-react";
import { kindName, providerName } from "../../foundation/display/labels";
import { ContainerStats } from "../monitoring/ContainerStats";
import type { CollectorRecord, ResourceRecord } from "../types";
import { KindIcon } from "./KindIcon";
import { dockerReading, upstreamName } from "./rules";

/** The resources of an architecture as a plain list: role, name, vendor and the next hop. */
export function ResourceChain({
  resources,
  samples,
  empty,
}: {
  resources: readonly ResourceRecord[];
  samples?: readonly CollectorRecord[];
  empty: string;
}) {
  if (resources.length === 0) return <div className="cv-muted cv-rt-empty">{empty}</div>;
  return (
    <ul className="cv-rt-chain">
      {resources.map((r) => {
        const up = upstreamName(r, resources);
        const reading = dockerReading(r, samples);
        const container = r.kind === "container" || !!r.container;
        return (
          <li key={r.id} className="cv-rt-node" data-kind={r.kind}>
            <div className="cv-rt-node-head">
              <KindIcon kind={r.container && r.kind !== "database" ? "container" : r.kind} />
              <span>{kindName(r.kind)}</span>
              {r.provider ? <span className="cv-muted">· {providerName(r.provider)}</span> : null}
            </div>
            <div className="cv-rt-node-name">{r.name || r.endpoint || r.id}</div>
            {r.endpoint && r.endpoint !== r.name ? <div className="cv-rt-node-addr cv-mono">{r.endpoint}</div> : null}
            {container || reading ? <ContainerStats values={reading?.lastValues} /> : null}
            {up ? (
              <div className="cv-rt-node-up cv-muted">
                <ArrowRight size={12} aria-hidden="true" /> {up}
              </div>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}
