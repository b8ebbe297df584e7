import { Radio } from "lucide-react";
import { liveLabel, type LiveState } from "./reading";
import { useLiveReading, type LiveScope } from "./useLiveReading";

/** The small live indicator of a project or server page; it also runs the live rounds. */
export function LiveIndicator(props: LiveScope) {
  const state = useLiveReading(props);
  return <LiveBadge state={state} />;
}

export function LiveBadge({ state }: { state: LiveState }) {
  const l = liveLabel(state);
  const level = state.error === "连接中断" ? "down" : l.isLive ? "live" : state.error ? "paused" : "wait";
  return (
    <span className="cv-livecol" data-level={level} data-live={l.isLive ? "true" : undefined} title={l.tooltip} role="status">
      {l.isLive ? <span className="cv-livecol-dot" aria-hidden="true" /> : <Radio size={13} aria-hidden="true" />}
      <span className="cv-livecol-label">{l.label}</span>
      {l.suffix ? <span className="cv-livecol-suffix">{l.suffix}</span> : null}
    </span>
  );
}
