import { useCallback, useMemo, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Dialog } from "../../foundation/display/dialog";
import { CollectorMonitor } from "../monitoring/CollectorMonitor";
import { ResourceDetailDialog } from "../resource-detail/ResourceDetailDialog";
import type { ServerProject } from "../types";
import { cardLabel, serverReadings } from "./cards";
import { flowLayout } from "./flowLayout";
import { assembleGraph, projectGraph, serverGraph, topologyFromBoard, validTopology } from "./graph";
import { MapSheet, type SheetHandlers } from "./MapSheet";
import { MapViewport } from "./MapViewport";
import { sheetPainter } from "./picture";
import { cardViews, frameViews, largestDiskCount, type MapContext } from "./model";
import { repositoryLinksQuery } from "./queries";
import type { CollectorRecord, MapGraph, MapMode, MapNode, RepositoryLink, ServerRecord } from "./types";
import { wallLayout } from "./wallLayout";
import "./map.css";

export type WallSettings = {
  projectNames: Record<string, string>;
  highlighted?: readonly string[];
  onPreview?: (projectIds: string[] | null) => void;
};

export type ArchitectureMapProps = {
  mode: MapMode;
  /** Project, wall and read-only maps. */
  resources?: readonly MapNode[];
  /** Topology settings (`config.topology`); the wall passes its merged groups and links here. */
  topology?: unknown;
  /** Alternatively the project's board, whose first "resources" widget holds the settings. */
  board?: readonly { type?: string; config?: Record<string, unknown> | null }[];
  collectors?: readonly CollectorRecord[];
  servers?: readonly ServerRecord[];
  /** Docker and server-health collectors with their last readings. */
  samples?: readonly CollectorRecord[];
  projectId?: string;
  projectName?: string;
  /** Server maps: the related projects (already narrowed by the page's filter). */
  serverProjects?: readonly ServerProject[];
  wall?: WallSettings;
  /** Git links for the cards when the caller already reads them; without them the map asks itself. */
  repositoryLinks?: readonly RepositoryLink[];
  /** Shown instead of the map when it has no nodes. */
  emptyText?: string;
  className?: string;
};

const NO_RESOURCES = "还没有关联资源。在 Agent 中描述你的部署方式，例如“前端在 EdgeOne，后端是 hk-api-1 上的 api 容器”。";
const ALL_REMOVED = "架构中的资源已移除";
const NONE: readonly never[] = [];

export function buildGraph(p: ArchitectureMapProps): MapGraph {
  if (p.mode === "server") return serverGraph(p.serverProjects ?? NONE);
  const resources = (p.resources ?? NONE).filter((r) => r && typeof r.id === "string");
  const topology = p.topology !== undefined ? validTopology(p.topology) : topologyFromBoard(p.board);
  if (p.mode === "wall" && topology) return assembleGraph(resources, topology.groups, topology.links, topology.show_origins === true);
  return projectGraph(resources, topology, p.projectName);
}

export function ArchitectureMap(props: ArchitectureMapProps) {
  // Read-only maps show no Git links; a caller that passes them spares the map a query of its own.
  return props.mode === "readonly" || props.repositoryLinks ? <MapView {...props} /> : <MapWithLinks {...props} />;
}

function MapWithLinks(props: ArchitectureMapProps) {
  const repos = useQuery(repositoryLinksQuery());
  return <MapView {...props} repositoryLinks={repos.data} />;
}

function MapView(props: ArchitectureMapProps) {
  const { mode, projectId, wall } = props;
  const readonly = mode === "readonly";
  // Unknown until the viewport has measured itself: the sheet is drawn once, at the right width.
  const [avail, setAvail] = useState<number | null>(null);
  const [openId, setOpenId] = useState<string | null>(null);
  const [chooseId, setChooseId] = useState<string | null>(null);
  const [serverOpen, setServerOpen] = useState<string | null>(null);

  const graph = useMemo(
    () => buildGraph(props),
    // The graph follows its inputs only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [mode, props.resources, props.topology, props.board, props.serverProjects, props.projectName],
  );
  const collectors = useMemo(() => {
    if (mode !== "server") return props.collectors ?? NONE;
    return [...(props.collectors ?? NONE), ...(props.serverProjects ?? NONE).flatMap((p) => p.collectors ?? [])];
  }, [mode, props.collectors, props.serverProjects]);
  const samples = useMemo(() => [...(props.samples ?? NONE), ...collectors], [props.samples, collectors]);
  const servers = props.servers ?? NONE;

  const disks = useMemo(() => largestDiskCount(graph, { samples, servers }), [graph, samples, servers]);
  const layout = useMemo(
    () =>
      avail === null
        ? null
        : mode === "wall"
          ? wallLayout({ graph, width: avail, disks })
          : flowLayout({ graph, width: avail, disks, grid: mode === "server" }),
    [graph, avail, disks, mode],
  );

  const ctx: MapContext = {
    mode,
    collectors,
    samples,
    servers,
    projectId,
    projectNames: wall?.projectNames,
    highlighted: wall?.highlighted,
    repositoryLinks: readonly ? undefined : props.repositoryLinks,
  };
  const cards = useMemo(
    () => (layout ? cardViews(graph, layout, ctx) : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [graph, layout, mode, collectors, samples, projectId, wall?.projectNames, wall?.highlighted, props.repositoryLinks],
  );
  const frames = useMemo(
    () => (layout ? frameViews(layout, ctx) : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [layout, samples, servers],
  );

  // Handlers go through a ref so the sheet is drawn again only when what it shows changes.
  const previewRef = useRef(wall?.onPreview);
  previewRef.current = wall?.onPreview;
  const byIdRef = useRef(graph);
  byIdRef.current = graph;
  const open = useCallback(
    (id: string) => {
      const n = byIdRef.current.nodes.get(id);
      if (!n) return;
      if (mode === "wall") {
        if ((n.projectIds ?? []).length > 1) setChooseId(id);
      } else setOpenId(id);
    },
    [mode],
  );
  const nav = useNavigate();
  const navigate = useRef(nav);
  navigate.current = nav;
  const handlers: SheetHandlers = useMemo(
    () => ({
      open,
      go: (href: string) => navigate.current(href),
      openServer: (id: string) => setServerOpen(id),
      preview: mode === "wall" ? (ids: string[] | null) => previewRef.current?.(ids) : undefined,
    }),
    [open, mode],
  );

  const sheet = useMemo(
    () => (layout && cards && frames ? <MapSheet layout={layout} cards={cards} frames={frames} handlers={handlers} interactive={!readonly} /> : null),
    [layout, cards, frames, handlers, readonly],
  );

  const picture = useMemo(() => (layout && cards && frames ? sheetPainter(layout, cards, frames) : undefined), [layout, cards, frames]);

  const empty = graph.nodes.size === 0;
  const alignWidth = readonly || ((mode === "project" || mode === "server") && !!layout && !layout.natural);
  const openNode = openId ? graph.nodes.get(openId) : undefined;
  const chooseNode = chooseId ? graph.nodes.get(chooseId) : undefined;
  const serverRecord = serverOpen ? servers.find((s) => s.id === serverOpen) : undefined;
  const serverRead = serverOpen ? serverReadings(serverOpen, samples, servers) : null;

  return (
    <div className={`cv-map cv-map-${mode}${props.className ? " " + props.className : ""}`}>
      {empty ? (
        <div className="cv-map-empty cv-muted">
          {props.emptyText ?? ((props.resources ?? NONE).length === 0 ? NO_RESOURCES : ALL_REMOVED)}
        </div>
      ) : (
        <MapViewport sheetWidth={layout?.width ?? 0} sheetHeight={layout?.height ?? 0} wall={mode === "wall"} alignWidth={alignWidth} onAvailableWidth={setAvail} picture={picture}>
          {sheet}
        </MapViewport>
      )}
      {openNode ? (
        <ResourceDetailDialog
          node={openNode}
          graph={graph}
          collectors={collectors}
          project={mode === "project" && projectId ? { id: projectId, name: props.projectName } : undefined}
          onClose={() => setOpenId(null)}
        />
      ) : null}
      {chooseNode ? (
        <Dialog title={"选择所属项目 · " + (chooseNode.name || cardLabel(chooseNode))} onClose={() => setChooseId(null)}>
          <div className="cv-map-choose">
            {(chooseNode.projectIds ?? []).map((id) => (
              <Link key={id} className="cv-btn" to={"/projects/" + encodeURIComponent(id)} onClick={() => setChooseId(null)}>
                {(wall?.projectNames[id] || id) + " ↗"}
              </Link>
            ))}
          </div>
        </Dialog>
      ) : null}
      {serverOpen && serverRead?.collectorId ? (
        <Dialog title={serverRecord?.name || serverRecord?.host || "服务器详情"} wide onClose={() => setServerOpen(null)}>
          <CollectorMonitor collectorId={serverRead.collectorId} />
        </Dialog>
      ) : null}
    </div>
  );
}
