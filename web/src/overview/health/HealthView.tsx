// "/health": the full-screen wall — one map of every project, a live card per server and the
// 24-hour traffic per project, refreshed every 15 s while the page is visible.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useNavigate } from "react-router";
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { Maximize2, Minimize2, MonitorCheck } from "lucide-react";
import { ErrorLine } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { Bar, SKELETON_LABELS, Skeleton } from "../../foundation/display/skeleton";
import { StatusLamp } from "../../foundation/display/status";
import { documentVisibility, type LiveSource } from "../../infrastructure/live/reading";
import { ArchitectureMap, repositoryLinksQuery, type CollectorRecord, type RepositoryLink, type ServerRecord } from "../../infrastructure/map";
import type { Sample } from "../../infrastructure/charts";
import type { Overview, WidgetRecord } from "../types";
import { buildWallGraph, type TopologyAnswer } from "./globalMap";
import {
  healthOverviewQuery,
  healthServersQuery,
  liveServerQuery,
  topologyQuery,
  trafficBoardQuery,
  trafficMetricQuery,
  type LiveServer,
} from "./queries";
import { startRefreshClock, wallLive } from "./rules";
import { serverCard } from "./ServerCard";
import { boardSources, hourlyTraffic, needsDayBoard, topologySources, trafficProjects, type TrafficSource } from "./traffic";
import { TrafficTrend } from "./TrafficTrend";
import "./health.css";

/** The same array as last time while every element is the same, so memos keyed on it hold. */
function useSame<T>(list: readonly T[]): readonly T[] {
  const ref = useRef(list);
  const prev = ref.current;
  if (prev.length !== list.length || prev.some((v, i) => v !== list[i])) ref.current = list;
  return ref.current;
}

export type LiveEntry = { data?: LiveServer; failed: boolean; dataAt: number | null };

export type WallProps = {
  /** Time of the last refresh (ms). */
  now: number;
  overview: Overview | undefined;
  servers: readonly ServerRecord[] | undefined;
  /** The overview or the server list failed (its error), or either is offline. */
  error: unknown;
  offline: boolean;
  loading: boolean;
  /** Parallel to the overview's projects. */
  topologies: readonly (TopologyAnswer | undefined)[];
  topologyFailed: boolean;
  /** Parallel to the servers. */
  lives: readonly LiveEntry[];
  traffic: { sources: readonly TrafficSource[]; loading: boolean; failed: boolean };
  /** Git links on the map's cards (none while they load or when they failed). */
  repositoryLinks: readonly RepositoryLink[];
};

const NONE: readonly never[] = [];

function useFullScreen() {
  const available = typeof document !== "undefined" && !!document.fullscreenEnabled;
  const [full, setFull] = useState(() => typeof document !== "undefined" && !!document.fullscreenElement);
  useEffect(() => {
    const onChange = () => setFull(!!document.fullscreenElement);
    document.addEventListener("fullscreenchange", onChange);
    return () => document.removeEventListener("fullscreenchange", onChange);
  }, []);
  const toggle = useCallback(() => {
    const failed = () => notify("当前环境不支持全屏", "error");
    try {
      const p = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
      void p?.catch(failed);
    } catch {
      failed();
    }
  }, []);
  return { available, full, toggle };
}

/**
 * The wall's own links are plain anchors followed by one handler on the wall, rather than a
 * router link each: a plain click stays in the page, modified ones are the browser's. The map
 * follows its cards itself and marks the click handled.
 */
function useFollowLinks() {
  const navigate = useNavigate();
  return useCallback(
    (e: MouseEvent) => {
      if (e.isDefaultPrevented() || e.button !== 0 || e.metaKey || e.altKey || e.ctrlKey || e.shiftKey) return;
      const a = e.target instanceof Element ? e.target.closest("a[href]") : null;
      const href = a?.getAttribute("href") ?? "";
      if (!href.startsWith("/") || href.startsWith("//") || a?.hasAttribute("target")) return;
      e.preventDefault();
      // As a router link does: the page already shown is replaced, not pushed again.
      const here = window.location.pathname + window.location.search + window.location.hash;
      navigate(href, { replace: href === here });
    },
    [navigate],
  );
}

export function HealthWall(p: WallProps) {
  const [highlighted, setHighlighted] = useState<string[] | null>(null);
  const follow = useFollowLinks();
  const fullScreen = useFullScreen();
  const summaries = p.overview?.projects ?? NONE;
  const servers = p.servers ?? NONE;
  const topologies = useSame(p.topologies);
  const lives = p.lives;
  const liveData = useSame(lives.map((l) => l.data));

  const topoMap = useMemo(() => new Map(summaries.map((s, i) => [s.project?.id, topologies[i]] as const)), [summaries, topologies]);
  const samples = useMemo(() => liveData.flatMap((d) => (Array.isArray(d?.samples) ? d!.samples! : [])), [liveData]);
  const graph = useMemo(() => buildWallGraph(summaries, topoMap as Map<string, TopologyAnswer | undefined>, samples), [summaries, topoMap, samples]);
  const topology = useMemo(() => ({ groups: graph.groups, links: graph.links }), [graph]);
  const collectors = useMemo(() => summaries.flatMap((s) => (s.collectors ?? []) as CollectorRecord[]), [summaries]);
  const shownServers = useMemo(() => servers.map((s, i) => liveData[i]?.server ?? s), [servers, liveData]);
  const sources: LiveSource[] = lives.map((l) => ({ failed: l.failed, dataAt: l.dataAt, live: l.data?.live ?? null }));

  const live = wallLive({ failed: !!p.error, offline: p.offline, loading: p.loading, sources, now: p.now });
  const ready = p.overview !== undefined && p.servers !== undefined;

  const trafficSources = p.traffic.sources;
  const nowSec = Math.floor(p.now / 1000);
  const traffic = useMemo(() => trafficProjects(summaries, trafficSources, hourlyTraffic(trafficSources, nowSec)), [summaries, trafficSources, nowSec]);
  const wall = useMemo(() => ({ projectNames: graph.projectNames, highlighted: highlighted ?? undefined, onPreview: setHighlighted }), [graph.projectNames, highlighted]);

  return (
    <div className="cv-health" onClick={follow}>
      <section className="cv-hw-map" aria-label="全局资源架构图">
        <div className="cv-hw-tools">
          <a href="/" className="cv-hw-title" aria-label="返回总控台">
            <MonitorCheck size={17} aria-hidden="true" />
            系统健康总览
          </a>
          <span className={`cv-hw-live${live.live ? " cv-hw-live-on" : ""}`} title={live.tooltip} data-label={live.label}>
            <StatusLamp status={live.live ? "ok" : live.label === "连接中断" || live.label === "部分中断" ? "down" : "unknown"} />
            {live.text}
          </span>
          {p.topologyFailed ? <span className="cv-hw-note">部分连线按上游关系显示</span> : null}
          <span className="cv-hw-spacer" />
          {fullScreen.available ? (
            <button type="button" className="cv-btn cv-btn-sm" onClick={fullScreen.toggle}>
              {fullScreen.full ? <Minimize2 size={14} aria-hidden="true" /> : <Maximize2 size={14} aria-hidden="true" />}
              {fullScreen.full ? "退出全屏" : "全屏"}
            </button>
          ) : null}
        </div>
        {ready ? (
          <ArchitectureMap
            mode="wall"
            resources={graph.resources}
            topology={topology}
            collectors={collectors}
            servers={shownServers}
            samples={graph.readings}
            wall={wall}
            repositoryLinks={p.repositoryLinks}
            emptyText="暂无关联资源"
          />
        ) : p.error ? (
          <ErrorLine error={p.error} />
        ) : (
          <Skeleton kind="map" />
        )}
      </section>
      <aside className="cv-health-side" aria-label="服务器和资源流量">
        {p.servers === undefined ? (
          p.error ? null : (
            <div className="cv-skeleton cv-skel-stack" role="status" aria-busy="true" aria-label={SKELETON_LABELS.list}>
              {[0, 1, 2].map((i) => (
                <Bar key={i} h={118} r={12} />
              ))}
            </div>
          )
        ) : (
          shownServers.map((s, i) => serverCard(s, sources[i], p.now))
        )}
        <TrafficTrend
          projects={traffic}
          loading={p.traffic.loading}
          failed={p.traffic.failed}
          now={p.now}
          highlighted={highlighted}
          onHighlight={setHighlighted}
        />
      </aside>
    </div>
  );
}

const failedOrUpdated = (q: { isError: boolean; data: unknown; dataUpdatedAt: number }): LiveEntry => ({
  data: q.data as LiveServer | undefined,
  failed: q.isError,
  dataAt: q.data !== undefined ? q.dataUpdatedAt : null,
});

export default function HealthView() {
  const client = useQueryClient();
  const [now, setNow] = useState(() => Date.now());
  useEffect(
    () =>
      startRefreshClock(() => {
        setNow(Date.now());
        // A request still running is left alone rather than started over.
        void client.refetchQueries({ queryKey: ["health"], type: "active" }, { cancelRefetch: false });
      }, documentVisibility),
    [client],
  );

  const overview = useQuery(healthOverviewQuery());
  const servers = useQuery(healthServersQuery());
  const repositoryLinks = useQuery(repositoryLinksQuery());
  const summaries = overview.data?.projects ?? NONE;
  const serverList: ServerRecord[] = Array.isArray(servers.data) ? servers.data : [];

  const topoQs = useQueries({ queries: summaries.map((s) => topologyQuery(s.project.id)) });
  const liveQs = useQueries({ queries: serverList.map((s) => liveServerQuery(s.id)) });

  const board = overview.data?.board;
  const needsBoard = needsDayBoard(board);
  const dayBoard = useQuery(trafficBoardQuery(needsBoard));
  const chosenBoard: WidgetRecord[] | undefined = needsBoard ? (Array.isArray(dayBoard.data) ? dayBoard.data : undefined) : board;
  const known = useMemo(() => boardSources(chosenBoard), [chosenBoard]);
  const topoData = useSame(topoQs.map((q) => q.data));
  const wanted = useMemo(
    () => topologySources(summaries, new Map(summaries.map((s, i) => [s.project.id, topoData[i]])), known),
    [summaries, topoData, known],
  );
  const metricQs = useQueries({ queries: wanted.map((s) => trafficMetricQuery(s.project, s.metric)) });
  const metricData = useSame(metricQs.map((q) => q.data as Sample[] | undefined));
  const sources = useMemo(() => [...known, ...wanted.map((s, i) => ({ ...s, points: metricData[i] }))], [known, wanted, metricData]);

  // A failed overview ends the wait too: its board is where most traffic comes from.
  const trafficLoading =
    overview.isPending ||
    (needsBoard && dayBoard.isPending) ||
    topoQs.some((q) => q.isPending) ||
    metricQs.some((q) => q.isPending);
  const trafficFailed = (overview.isError && overview.data === undefined) || (needsBoard && dayBoard.isError) || metricQs.some((q) => q.isError);

  return (
    <HealthWall
      now={now}
      overview={overview.data}
      servers={servers.data === undefined ? undefined : serverList}
      error={overview.error ?? servers.error ?? null}
      offline={overview.fetchStatus === "paused" || servers.fetchStatus === "paused"}
      loading={overview.isPending || servers.isPending}
      topologies={topoData}
      topologyFailed={topoQs.some((q) => q.isError)}
      lives={liveQs.map(failedOrUpdated)}
      traffic={{ sources, loading: trafficLoading, failed: trafficFailed }}
      repositoryLinks={repositoryLinks.data ?? NONE}
    />
  );
}
