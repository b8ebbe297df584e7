// The overview's usage trend: bars stacked by project per bucket, lines on a second axis and
// the ranking of projects, linked by the choice of a project or a bucket.
import { UsagePanel, type UsagePanelProps } from "./usage/UsagePanel";

export type UsageTrendPanelProps = UsagePanelProps;

export function UsageTrendPanel(props: UsageTrendPanelProps) {
  return <UsagePanel {...props} />;
}
