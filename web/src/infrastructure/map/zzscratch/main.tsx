import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter } from "react-router";
import { useState } from "react";
import "../../../app/styles.css";
import { queryClient } from "../../../foundation/api/request";
import { ArchitectureMap } from "../index";
import type { MapNode } from "../types";

const theme = new URLSearchParams(location.search).get("theme") ?? "light";
document.documentElement.dataset.theme = theme;
const P = (ids: string[]) => ids;
const resources: MapNode[] = [
  { id: "res_l1", kind: "cdn", provider: "edgeone", name: "EdgeOne 加速", endpoint: "lingxi.example.com", meta: { source: "lingxi-web.pages.example.com" }, projectIds: P(["prj_lingxi"]) },
  { id: "res_l2", kind: "frontend", provider: "edgeone", name: "EdgeOne Pages", endpoint: "https://lingxi-web.pages.example.com", projectIds: P(["prj_lingxi"]) },
  { id: "res_l3", kind: "backend", provider: "self", name: "写作 API", endpoint: "https://api.lingxi.example.com", serverId: "srv_hk1", projectIds: P(["prj_lingxi"]) },
  { id: "res_l4", kind: "container", provider: "docker", name: "lingxi-api", container: "lingxi-api", serverId: "srv_hk1", projectIds: P(["prj_lingxi"]) },
  { id: "res_l5", kind: "container", provider: "docker", name: "lingxi-worker", container: "lingxi-worker", serverId: "srv_hk1", projectIds: P(["prj_lingxi"]) },
  { id: "res_l6", kind: "server", provider: "tencentcloud", name: "hk-api-1", endpoint: "43.154.*.*", serverId: "srv_hk1", projectIds: P(["prj_lingxi", "prj_beidou"]) },
  { id: "res_c1", kind: "cdn", provider: "cloudflare", name: "Cloudflare Zone", endpoint: "tide.example.com", projectIds: P(["prj_chaoxi"]) },
  { id: "res_c2", kind: "backend", provider: "cloudflare", name: "Workers · redirect", endpoint: "https://redirect.tide.example.com", projectIds: P(["prj_chaoxi"]) },
  { id: "res_c3", kind: "database", provider: "cloudflare", name: "D1 · links", endpoint: "d1://links", projectIds: P(["prj_chaoxi"]) },
  { id: "res_b1", kind: "backend", provider: "self", name: "gateway", endpoint: "https://gw.beidou.example.com", serverId: "srv_sh2", projectIds: P(["prj_beidou"]) },
  { id: "res_b2", kind: "container", provider: "docker", name: "beidou-gateway", container: "beidou-gateway", serverId: "srv_sh2", projectIds: P(["prj_beidou"]) },
  { id: "res_b3", kind: "server", provider: "aliyun", name: "sh-core-2", endpoint: "47.101.*.*", serverId: "srv_sh2", projectIds: P(["prj_beidou"]) },
  { id: "res_m1", kind: "frontend", provider: "edgeone", name: "EdgeOne Pages", endpoint: "https://mira.example.com", projectIds: P(["prj_mira"]) },
  { id: "res_m2", kind: "storage", provider: "tencentcloud", name: "Mira 素材库 · COS", endpoint: "https://mira-assets.cos.example.com", projectIds: P(["prj_mira"]) },
  { id: "res_m3", kind: "cdn", provider: "dogecloud", name: "图片加速", endpoint: "img.mira.example.com", meta: { source: "https://mira-assets.cos.example.com" }, projectIds: P(["prj_mira"]) },
  { id: "res_x1", kind: "storage", provider: "aliyun", name: "日志归档 OSS", endpoint: "logs.oss.example.com", projectIds: P(["prj_beidou"]) },
];
const links = [
  ["res_l1", "res_l2"], ["res_l2", "res_l3"], ["res_l3", "res_l4"], ["res_l3", "res_l5"], ["res_l4", "res_l6"], ["res_l5", "res_l6"],
  ["res_c1", "res_c2"], ["res_c2", "res_c3"], ["res_b1", "res_b2"], ["res_b2", "res_b3"], ["res_m3", "res_m2"], ["res_b1", "res_x1"],
].map(([from, to]) => ({ from, to, showOrigin: from === "res_l1" }));
const topology = {
  groups: [
    { name: "灵犀写作", resource_ids: ["res_l1", "res_l2", "res_l3", "res_l4", "res_l5", "res_l6"] },
    { name: "潮汐短链", resource_ids: ["res_c1", "res_c2", "res_c3"] },
    { name: "北斗 API 网关", resource_ids: ["res_b1", "res_b2", "res_b3", "res_l6", "res_x1"] },
    { name: "Mira 官网", resource_ids: ["res_m1", "res_m2", "res_m3"] },
  ],
  links,
};
const samples = [
  { id: "col_l4", type: "docker", resourceId: "res_l4", enabled: true, lastStatus: "ok", config: { serverId: "srv_hk1" }, lastValues: { cpu_pct: 12.4, mem_pct: 10.2, mem_mb: 812 } },
  { id: "col_l5", type: "docker", resourceId: "res_l5", enabled: true, lastStatus: "warn", config: { serverId: "srv_hk1" }, lastValues: { cpu_pct: 31, mem_pct: 15.2, mem_mb: 1204 } },
  { id: "col_l6", type: "server", resourceId: "res_l6", enabled: true, config: { serverId: "srv_hk1" }, lastValues: { cpu_pct: 41, mem_pct: 72, disk_pct: 42 }, lastData: { disks: [{ mount: "/", pct: 60 }, { mount: "/data", pct: 30 }] } },
  { id: "col_b3", type: "server", resourceId: "res_b3", enabled: true, config: { serverId: "srv_sh2" }, lastValues: { cpu_pct: 55, mem_pct: 84, disk_pct: 87 } },
];
const servers = [{ id: "srv_hk1", name: "hk-api-1" }, { id: "srv_sh2", name: "sh-core-2" }];
const names = { prj_lingxi: "灵犀写作", prj_chaoxi: "潮汐短链", prj_beidou: "北斗 API 网关", prj_mira: "Mira 官网" };

function Wall() {
  const [hi, setHi] = useState<string[]>(["prj_beidou"]);
  return (
    <div style={{ height: 760, padding: 12 }}>
      <ArchitectureMap mode="wall" resources={resources} topology={topology} collectors={samples} samples={samples} servers={servers}
        wall={{ projectNames: names, highlighted: hi, onPreview: (ids) => setHi(ids ?? ["prj_beidou"]) }} />
    </div>
  );
}
createRoot(document.getElementById("root")!).render(
  <QueryClientProvider client={queryClient}><MemoryRouter><Wall /></MemoryRouter></QueryClientProvider>,
);
