import { describe, expect, test } from "vitest";
import {
  containerMemText,
  containerQuickLine,
  curvesFor,
  currentReading,
  diskBars,
  diskRows,
  hasContainerReadings,
  intervalWord,
  memoryLine,
  storageLine,
  thinSamples,
  visibleLogs,
} from "./usage";

describe("memory and storage lines", () => {
  test("memory with used and total known", () => {
    expect(memoryLine({ mem_pct: 72, mem_used_mb: 5717, mem_total_mb: 7940 })).toEqual({ title: "内存 72%", detail: "5.6 / 7.8 GB" });
    expect(memoryLine({})).toEqual({ title: "内存 —", detail: null });
  });

  test.each([
    ["used given", { disk_pct: 42, disk_total_gb: 200, disk_used_gb: 84 }, "84.0 / 200.0 GB"],
    ["used from total − free", { disk_pct: 42, disk_total_gb: 200, disk_free_gb: 116 }, "84.0 / 200.0 GB"],
    ["neither used nor free", { disk_total_gb: 0.5 }, "0.50 / 0.50 GB"],
    ["no total", { disk_pct: 42, disk_used_gb: 84 }, null],
  ])("storage, %s", (_n, values, detail) => {
    expect(storageLine(values).detail).toBe(detail);
  });
});

describe("disk bars and rows", () => {
  const disks = [
    { device: "/dev/vda1", mount: "/", totalGb: 80, usedGb: 48, pct: 60, roles: ["runtime"] },
    { device: "/dev/vdb1", mount: "/data", totalGb: 120, usedGb: 36, pct: 30, roles: ["volume"] },
    { device: "/dev/vdc1", mount: "/srv", totalGb: 50, usedGb: 5, pct: 10, volumes: ["pg", "redis"], directories: ["/srv/app"] },
  ];

  test("one bar per disk, titled and announced by mount", () => {
    expect(diskBars(disks, {}).map((b) => [b.title, b.label, b.pct])).toEqual([
      ["/dev/vda1 · / · 60%", "/ 使用率", 60],
      ["/dev/vdb1 · /data · 30%", "/data 使用率", 30],
      ["/dev/vdc1 · /srv · 10%", "/srv 使用率", 10],
    ]);
  });

  test("without a disk list a single bar of the total", () => {
    expect(diskBars(undefined, { disk_pct: 42 })).toEqual([{ title: "总存储 · 42%", label: "总存储使用率", pct: 42 }]);
    expect(diskBars([], {})[0].pct).toBeUndefined();
  });

  test("compact rows name what lives on each disk", () => {
    const rows = diskRows(disks, "灵犀写作");
    expect(rows.map((r) => [r.mount, r.amount + r.pct, r.labels])).toEqual([
      ["/", "48.0 / 80.0 GB 60%", ["/dev/vda1 · 系统盘 · Docker 存储"]],
      ["/data", "36.0 / 120.0 GB 30%", ["/dev/vdb1", "灵犀写作 · 数据卷"]],
      ["/srv", "5.0 / 50.0 GB 10%", ["/dev/vdc1", "数据卷 · pg、redis", "部署目录 · /srv/app"]],
    ]);
    expect(diskRows([{ mount: "/x", roles: ["volume"] }])[0].labels).toEqual(["项目 · 数据卷"]);
  });
});

test.each([
  [300, "5 分钟"],
  [90, "90 秒"],
  [60, "1 分钟"],
  [3600, "60 分钟"],
  [undefined, "0 秒"],
])("interval %s is written %s", (s, text) => {
  expect(intervalWord(s)).toBe(text);
});

describe("container readings", () => {
  test.each([
    [812, "812 MB"],
    [2048, "2.0 GB"],
    [9.5, "9.5 MB"],
    [1024, "1.0 GB"],
    [10, "10 MB"],
    [undefined, undefined],
  ])("memory %s MB shows %s", (mb, text) => {
    expect(containerMemText(mb)).toBe(text);
  });

  test("readings count only with CPU or memory", () => {
    expect(hasContainerReadings({})).toBe(false);
    expect(hasContainerReadings(undefined)).toBe(false);
    expect(hasContainerReadings({ pids: 3, restarts: 0 })).toBe(false);
    expect(hasContainerReadings({ mem_mb: 0 })).toBe(true);
  });

  test("quick line with absent values", () => {
    expect(containerQuickLine({ mem_mb: 812, uptime_h: 316, pids: 27 })).toEqual(["内存 812 MB", "运行 316 小时", "进程 27", "重启 —"]);
  });
});

describe("curves", () => {
  test("a server's network and a container's traffic draw receive and transmit", () => {
    const net = curvesFor(true).find((c) => c.name === "网络")!;
    expect(net.series).toEqual([
      { label: "入站", key: "net_rx_kbps" },
      { label: "出站", key: "net_tx_kbps" },
    ]);
    const traffic = curvesFor(false).find((c) => c.name === "累计流量")!;
    expect(traffic.series.map((s) => s.key)).toEqual(["net_rx_mb_total", "net_tx_mb_total"]);
  });

  test("order and keys differ by kind", () => {
    expect(curvesFor(true).map((c) => [c.name, c.key])).toEqual([
      ["内存", "mem_used_mb"],
      ["CPU", "cpu_pct"],
      ["总存储", "disk_pct"],
      ["网络", "net_rx_kbps"],
    ]);
    expect(curvesFor(false).map((c) => c.name)).toEqual(["内存", "CPU", "累计流量"]);
  });

  test.each([
    ["内存", 5717, "MB", "当前内存 5,717 MB"],
    ["CPU", 41, "%", "当前CPU 41%"],
    ["入站", undefined, "kbps", "当前入站 暂无读数"],
  ])("reading of %s", (label, value, unit, text) => {
    expect(currentReading(label, value, unit)).toBe(text);
  });
});

test("a log of 30 entries shows 12, 24, then 30", () => {
  const logs = Array.from({ length: 30 }, (_, i) => ({ message: "m" + i }));
  expect([12, 24, 36].map((n) => [visibleLogs(logs, n).rows.length, visibleLogs(logs, n).more])).toEqual([
    [12, true],
    [24, true],
    [30, false],
  ]);
});

describe("CPU history thinning", () => {
  const series = (n: number) => Array.from({ length: n }, (_, i) => ({ t: 1000 + i * 60, v: i }));

  test("at most 288 points, first and newest kept, evenly spread", () => {
    const out = thinSamples(series(1000));
    expect(out).toHaveLength(288);
    expect(out[0].v).toBe(0);
    expect(out[287].v).toBe(999);
    const gaps = out.slice(1).map((p, i) => p.v - out[i].v);
    expect(Math.max(...gaps) - Math.min(...gaps)).toBeLessThanOrEqual(1);
  });

  test.each([
    [0, 0],
    [1, 1],
    [288, 288],
  ])("%s points stay %s", (n, len) => {
    expect(thinSamples(series(n))).toHaveLength(len);
  });

  test("malformed samples are dropped", () => {
    expect(thinSamples([{ t: 1, v: 2 }, { t: NaN, v: 1 }, null as never, { t: 3, v: "x" as never }])).toEqual([{ t: 1, v: 2 }]);
  });
});
