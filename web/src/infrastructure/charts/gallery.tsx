// Every chart primitive with sample data, for looking at them in a browser. Not routed.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useState } from "react";
import { ChangeBadge } from "./ChangeBadge";
import { Gauge } from "./Gauge";
import { HourlyRunBars } from "./HourlyRunBars";
import { TinyMeter, UsageMeter } from "./Meters";
import { MetricPicker, type MetricInput } from "./MetricPicker";
import { Sparkline } from "../../foundation/display/charts/Sparkline";
import { TimeChart } from "../../foundation/display/charts/TimeChart";
import { scaledFormatter, seriesColor, USAGE_ORDER } from "../../foundation/display/charts/format";
import { ShowcaseSparkline, ShowcaseTrendChart } from "../../foundation/display/charts/showcase";
import type { ChartSeries, Sample } from "../../foundation/display/charts/types";

const NOW = Math.floor(Date.now() / 1000 / 300) * 300;

const wave = (n: number, step: number, f: (i: number) => number): Sample[] =>
  Array.from({ length: n }, (_, i) => ({ t: NOW - (n - 1 - i) * step, v: f(i) }));

const cpuMem: ChartSeries[] = [
  { label: "CPU", points: wave(96, 900, (i) => 35 + 25 * Math.sin(i / 9) + 8 * Math.cos(i / 2.3)), color: seriesColor(0, USAGE_ORDER) },
  { label: "内存", points: wave(96, 900, (i) => 58 + 6 * Math.sin(i / 20)), color: seriesColor(1, USAGE_ORDER) },
];

const netFlow: ChartSeries[] = [
  { label: "入站", kind: "bar", stack: "net", points: wave(24, 3600, (i) => 20 + ((i * 37) % 23)) },
  { label: "出站", kind: "bar", stack: "net", points: wave(24, 3600, (i) => -(8 + ((i * 17) % 13))) },
  { label: "重传", kind: "bar", stack: "net", points: wave(24, 3600, (i) => -((i * 5) % 4)) },
  { label: "均值", kind: "line", points: wave(24, 3600, (i) => 10 + 4 * Math.sin(i / 3)) },
];

const grouped: ChartSeries[] = [
  { label: "成功", kind: "bar", points: wave(12, 1800, (i) => 30 + ((i * 11) % 17)) },
  { label: "失败", kind: "bar", points: wave(12, 1800, (i) => (i * 3) % 7) },
];

const bytes: ChartSeries[] = [{ label: "流量", kind: "line", points: wave(48, 1800, (i) => 2 ** 20 * (40 + 30 * Math.sin(i / 5))) }];
const bytesFormat = scaledFormatter("B", bytes[0].points.map((p) => p.v));

const daily: ChartSeries[] = [
  { label: "今日访问", counter: "daily", points: wave(30, 7200, (i) => ((i * 7200) % 86400) / 600) },
];

// A week of one-minute samples up to this second, each worth its own index, so a hover tells
// which sample it read.
const SECOND = Math.floor(Date.now() / 1000);
const week: ChartSeries[] = [
  { label: "每分钟", kind: "line", points: Array.from({ length: 7 * 1440 }, (_, i) => ({ t: SECOND - (7 * 1440 - 1 - i) * 60, v: i })) },
];
const dayLabel = (t: number) => {
  const d = new Date(t * 1000);
  return `${d.getMonth() + 1}/${d.getDate()}`;
};

const hourly = Array.from({ length: 24 }, (_, i) =>
  i % 7 === 3 ? {} : { success: 5 + ((i * 13) % 11), failed: i % 5 === 0 ? 2 : 0, running: i === 23 ? 1 : 0, queued: i === 23 ? 2 : 0, cancelled: i % 9 === 0 ? 1 : 0 },
);

function pickerClient() {
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false } } });
  client.setQueryData(["overview"], { projects: [{ project: { id: "prj_a", name: "灵犀写作" } }, { project: { id: "prj_b", name: "潮汐短链" } }] });
  client.setQueryData(["metrics", "prj_a"], ["srv.hk1.cpu_pct", "srv.hk1.mem_pct", "srv.hk1.net_rx_kbps"]);
  return client;
}

function Card({ title, children, wide }: { title: string; children: React.ReactNode; wide?: boolean }) {
  return (
    <section className="cv-card" style={{ padding: 16, gridColumn: wide ? "1 / -1" : undefined, minWidth: 0 }}>
      <h3 style={{ margin: "0 0 10px", fontSize: 13, color: "var(--muted)", fontWeight: 500 }}>{title}</h3>
      {children}
    </section>
  );
}

export function ChartGallery() {
  const [client] = useState(pickerClient);
  const [input, setInput] = useState<MetricInput>({ project: "prj_a", metric: "srv.hk1.cpu_pct", label: "CPU" });
  return (
    <QueryClientProvider client={client}>
      <div
        className="cv-chart-gallery"
        style={{ display: "grid", gridTemplateColumns: "repeat(2, minmax(0, 1fr))", gap: 16, padding: 20, background: "var(--bg)", color: "var(--text)" }}
      >
        <Card title="项目访问趋势（演示）" wide>
          <ShowcaseTrendChart />
        </Card>
        <Card title="7 天 · 每分钟">
          <TimeChart series={week} unit="次" to={SECOND + 6 * 3600} timeLabel={dayLabel} showLegend={false} />
        </Card>
        <Card title="CPU / 内存 · asOf">
          <TimeChart series={cpuMem} kind="line" unit="%" decimals={1} asOf />
        </Card>
        <Card title="网络 · 正负堆叠柱">
          <TimeChart series={netFlow} unit="MB" showAxisUnit />
        </Card>
        <Card title="并排柱 · 30 分钟分桶">
          <TimeChart series={grouped} kind="bar" unit="次" bucketMinutes={30} />
        </Card>
        <Card title="字节刻度">
          <TimeChart series={bytes} formatValue={bytesFormat} height={160} />
        </Card>
        <Card title="每日计数器 · asOf">
          <TimeChart series={daily} unit="次" asOf />
        </Card>
        <Card title="窄图 360 px">
          <div style={{ maxWidth: 360 }}>
            <TimeChart series={cpuMem} unit="%" />
          </div>
        </Card>
        <Card title="首个采样点">
          <TimeChart series={[{ label: "a", points: [{ t: NOW, v: 12 }] }]} unit="次" />
        </Card>
        <Card title="无数据">
          <TimeChart series={[]} height={120} />
        </Card>
        <Card title="Sparkline">
          <div style={{ display: "grid", gap: 10 }}>
            {[0, 1, 2].map((i) => (
              <ShowcaseSparkline key={i} series={i} />
            ))}
            <Sparkline points={[{ t: NOW, v: 1 }]} />
            <Sparkline points={[]} />
            <Sparkline points={cpuMem[0].points} fill={false} color="var(--s5)" height={28} />
          </div>
        </Card>
        <Card title="Gauge">
          <div style={{ display: "grid", gridTemplateColumns: "repeat(auto-fill, minmax(140px, 1fr))", gap: 8 }}>
            <Gauge value={42} />
            <Gauge value={80} />
            <Gauge value={93.5} />
            <Gauge value={null} label="未采集" />
            <Gauge value={650} max={1000} unit="ms" warn={500} crit={800} />
          </div>
        </Card>
        <Card title="近 24 小时运行">
          <HourlyRunBars hourly={hourly} />
        </Card>
        <Card title="用量条">
          <div style={{ display: "grid", gap: 10 }}>
            <UsageMeter value={0.4} label="低" />
            <UsageMeter value={63} color="var(--s2)" label="中" />
            <UsageMeter value={120} color="var(--down)" label="满" />
            <div style={{ display: "grid", gridTemplateColumns: "repeat(3, 1fr)", gap: 12 }}>
              <TinyMeter name="CPU" value={23.5} />
              <TinyMeter name="内存" value={71} text="812 MB" color="var(--s2)" />
              <TinyMeter name="存储" value={undefined} />
            </div>
          </div>
        </Card>
        <Card title="环比">
          <div style={{ display: "flex", gap: 16 }}>
            <ChangeBadge value={105} previous={100} />
            <ChangeBadge value={80} previous={100} />
            <ChangeBadge value={100.4} previous={100} />
            <ChangeBadge value={120} previous={100} invert />
            <ChangeBadge value={5000} previous={100} />
          </div>
        </Card>
        <Card title="指标选择" wide>
          <MetricPicker value={input} onChange={setInput} onRemove={() => setInput({ project: "", metric: "", label: "" })} />
        </Card>
      </div>
    </QueryClientProvider>
  );
}
