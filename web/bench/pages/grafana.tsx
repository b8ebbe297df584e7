// The peer's smallest chart page: one time series drawn with @grafana/ui.
import { createRoot } from "react-dom/client";
import { FieldType, createDataFrame, dateTime } from "@grafana/data";
import { LegendDisplayMode, TimeSeries } from "@grafana/ui";

const start = 1_700_000_000_000;
const times = Array.from({ length: 400 }, (_, i) => start + i * 60_000);
const frame = createDataFrame({
  fields: [
    { name: "time", type: FieldType.time, values: times },
    { name: "value", type: FieldType.number, values: times.map((_, i) => 100 + 60 * Math.sin(i / 40)) },
  ],
});
const from = dateTime(times[0]);
const to = dateTime(times[times.length - 1]);

createRoot(document.getElementById("root")!).render(
  <TimeSeries
    frames={[frame]}
    width={960}
    height={190}
    timeRange={{ from, to, raw: { from, to } }}
    timeZone="utc"
    legend={{ showLegend: false, displayMode: LegendDisplayMode.List, placement: "bottom", calcs: [] }}
  />,
);
