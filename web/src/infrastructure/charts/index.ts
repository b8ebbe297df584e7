export { TimeChart, type TimeChartProps } from "../../foundation/display/charts/TimeChart";
export { Sparkline, type SparklineProps } from "../../foundation/display/charts/Sparkline";
export { Gauge, type GaugeProps } from "./Gauge";
export { HourlyRunBars, type HourlyRunBarsProps } from "./HourlyRunBars";
export { UsageMeter, TinyMeter, type UsageMeterProps, type TinyMeterProps } from "./Meters";
export { ChangeBadge, type ChangeBadgeProps } from "./ChangeBadge";
export { MetricPicker, metricChoices, type MetricInput } from "./MetricPicker";
export {
  smallValue,
  percentText,
  gigabytes,
  unitScale,
  formatScaled,
  scaledFormatter,
  seriesColor,
  SERIES_ORDER,
  USAGE_ORDER,
  type UnitScale,
} from "../../foundation/display/charts/format";
export {
  gaugeLevel,
  gaugeFraction,
  thresholdLevel,
  changeBadge,
  levelColor,
  type Level,
  type Thresholds,
  type Change,
} from "./levels";
export { dayStartUTC8 } from "../../foundation/display/charts/chartLayout";
export { RUN_WORDS, RUN_COLORS, type HourBucket } from "../../foundation/display/charts/smallCharts";
export * from "./queries";
export type { Sample, ChartSeries, SeriesKind, DailyUsageSeries } from "../../foundation/display/charts/types";
