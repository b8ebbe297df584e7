import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { request } from "../../foundation/api/request";
import { projectQuery } from "../../foundation/api/queries";
import { LIVE_IDLE, liveLabel, startLiveReading, type LiveState } from "./live";

export const liveProjectKey = (id: string) => ["live-project", id] as const;

/** Runs the live reading of one project and range while mounted; returns its state. */
export function useProjectLive(id: string, range: string): LiveState {
  const client = useQueryClient();
  const [state, setState] = useState<LiveState>(LIVE_IDLE);
  useEffect(() => {
    setState(LIVE_IDLE);
    const path = "/api/projects/" + encodeURIComponent(id) + "/live?range=" + encodeURIComponent(range);
    return startLiveReading({
      projectId: id,
      send: (signal) => request("POST", path, {}, signal),
      accept: (answer) => {
        client.setQueryData(projectQuery(id, range).queryKey, answer);
        client.setQueryData(liveProjectKey(id), true);
      },
      drop: () => client.removeQueries({ queryKey: liveProjectKey(id), exact: true }),
      report: setState,
    });
  }, [client, id, range]);
  return state;
}

export function LiveIndicator({ projectId, range }: { projectId: string; range: string }) {
  const state = useProjectLive(projectId, range);
  const l = liveLabel(state);
  return (
    <span className="cv-live" data-live={l.isLive || undefined} data-error={state.error ? "" : undefined} title={l.tooltip}>
      <i className="cv-live-dot" aria-hidden="true" />
      <span className="cv-live-label">{l.label}</span>
      {l.suffix ? <span className="cv-live-suffix cv-num">{l.suffix}</span> : null}
    </span>
  );
}
