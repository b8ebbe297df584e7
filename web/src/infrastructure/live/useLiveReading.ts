import { useEffect, useState } from "react";
import { queryClient, request } from "../../foundation/api/request";
import { LIVE_IDLE, startLiveReading, type LiveAnswer, type LiveState } from "./reading";

export type LiveScope = { scope: "project"; id: string; range: string } | { scope: "server"; id: string };

const seg = encodeURIComponent;

/** Where a scope's live answer goes, which mark says it is held, and how an answer is recognised. */
export function liveTarget(s: LiveScope) {
  if (s.scope === "project") {
    return {
      path: "/api/projects/" + seg(s.id) + "/live?range=" + seg(s.range),
      dataKey: ["project", s.id, s.range],
      heldKey: ["live-project", s.id],
      matches: (a: LiveAnswer) => (a.summary as { project?: { id?: unknown } } | undefined)?.project?.id === s.id,
    };
  }
  return {
    path: "/api/servers/" + seg(s.id) + "/live",
    dataKey: ["servers", s.id],
    heldKey: ["live-server", s.id],
    matches: (a: LiveAnswer) => (a.server as { id?: unknown } | undefined)?.id === s.id,
  };
}

/** True while live readings are held for the key ("live-project"/"live-server" + id). */
export function liveHeld(heldKey: readonly unknown[]): boolean {
  return queryClient.getQueryData(heldKey) === true;
}

/** Runs the live rounds of a project or server page while it is shown. */
export function useLiveReading(s: LiveScope): LiveState {
  const [state, setState] = useState<LiveState>(LIVE_IDLE);
  const range = s.scope === "project" ? s.range : "";
  useEffect(() => {
    const t = liveTarget(s);
    const drop = () => queryClient.removeQueries({ queryKey: t.heldKey, exact: true });
    return startLiveReading({
      send: (signal) => request("POST", t.path, {}, signal),
      matches: t.matches,
      accept: (answer) => {
        queryClient.setQueryData(t.dataKey, answer);
        queryClient.setQueryData(t.heldKey, true);
      },
      drop,
      report: setState,
    });
    // The scope is fully described by these three values.
  }, [s.scope, s.id, range]);
  return state;
}
