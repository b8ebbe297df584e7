import "./frame.css";
import { lazy, memo, Suspense, useCallback, useEffect, useState } from "react";
import { Navigate, Route, Routes, useLocation, useNavigate } from "react-router";
import { useIsFetching, useQuery } from "@tanstack/react-query";
import { useLiveStream } from "../api/live";
import { firingCountQuery, overviewQuery, projectQuery } from "../api/queries";
import type { Connection } from "../connections/store";
import { Skeleton } from "../display/skeleton";
import { useNotificationRoutes } from "../host";
import { AgentDrawer } from "./AgentDrawer";
import { ErrorBoundary } from "./ErrorBoundary";
import { Rail, TabBar } from "./Rail";
import { TopBar } from "./TopBar";
import {
  agentButtonLabel,
  alertBadgeCount,
  isHealthRoute,
  projectIdOf,
  rangeOf,
  routeSkeleton,
  showAgentButton,
} from "./nav";
import type { FrameViews } from "./views";
import { opensPalette } from "./paletteKey";

// Loaded on the first Ctrl+K or "/", not with the first paint.
const Palette = lazy(() => import("./Palette"));

// The frame's own state (stream status, badge, drawer, palette) must not draw the screen again.
const FrameRoutes = memo(function FrameRoutes({ views: V }: { views: FrameViews }) {
  return (
    <Routes>
      <Route path="/" element={<V.overview />} />
      <Route path="/health" element={<V.health />} />
      <Route path="/projects" element={<V.projects />} />
      <Route path="/projects/:id/:tab?" element={<V.project />} />
      <Route path="/boards" element={<V.boards />} />
      <Route path="/servers" element={<V.servers />} />
      <Route path="/servers/:id" element={<V.server />} />
      <Route path="/alerts" element={<V.alerts />} />
      <Route path="/agent" element={<V.agent />} />
      <Route path="/external-agent" element={<V.externalAgent />} />
      <Route path="/settings" element={<V.settings />} />
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
});

/** Reports once no read is in flight; mounted only until then, so later reads do not re-render the frame. */
function Quiet({ on }: { on: () => void }) {
  const quiet = !useIsFetching();
  useEffect(() => {
    if (quiet) on();
  }, [quiet, on]);
  return null;
}

// The frame needs only the badge's number: other changes of the overview must not re-render it.
const badgeSource = (o: { kpi?: { openAlerts?: unknown } | null } | null) => ({ kpi: { openAlerts: o?.kpi?.openAlerts } });

/** Reports once it is committed: inside a Suspense boundary, once the screen there has loaded. */
function Loaded({ on }: { on: (loaded: boolean) => void }) {
  useEffect(() => on(true), [on]);
  return null;
}

// Created for one connection: the caller keys it on the connection id.
export function Frame({ connection, views }: { connection: Connection; views: FrameViews }) {
  const location = useLocation();
  const { pathname, search } = location;
  const projectId = projectIdOf(pathname);
  const onProject = projectId !== null;
  const health = isHealthRoute(pathname);
  const range = rangeOf(search);

  const navigate = useNavigate();
  const { connected } = useLiveStream(navigate);
  useNotificationRoutes();
  // The badge's read waits for the screen and its first reads: on a big installation the
  // overview answer is large, and reading it must not hold back the screen's first paint.
  const [loaded, setLoaded] = useState(false);
  const [settled, setSettled] = useState(false);
  const settle = useCallback(() => setSettled(true), []);
  // A screen that never loads (an error) must not keep the badge away for good.
  useEffect(() => {
    const id = setTimeout(setLoaded, 2000, true);
    return () => clearTimeout(id);
  }, []);
  // The overview and the project list are that read themselves: it goes out with their code.
  const ownRead = pathname === "/" || pathname === "/projects";
  const overview = useQuery({ ...overviewQuery(), select: badgeSource, enabled: (settled || ownRead) && !onProject && !health });
  const firing = useQuery({ ...firingCountQuery(), enabled: onProject });
  const project = useQuery({ ...projectQuery(projectId ?? "", range), enabled: onProject });

  // The drawer belongs to the navigation it was opened on; any route change closes it.
  const here = `${location.key}|${pathname}${search}`;
  const [drawerAt, setDrawerAt] = useState<string | null>(null);
  const drawerOpen = drawerAt === here;
  const closeDrawer = useCallback(() => setDrawerAt(null), []);

  const [paletteOpen, setPaletteOpen] = useState(false);
  const closePalette = useCallback(() => setPaletteOpen(false), []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // Not over an open dialog: its own keys come first.
      if (e.defaultPrevented || !opensPalette(e) || document.querySelector('[aria-modal="true"]')) return;
      e.preventDefault();
      setPaletteOpen(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const palette = paletteOpen ? (
    <Suspense fallback={null}>
      <Palette activeId={connection.id} onClose={closePalette} />
    </Suspense>
  ) : null;

  const main = (
    <>
      {loaded && !settled ? <Quiet on={settle} /> : null}
      <ErrorBoundary resetKey={pathname} compact>
        <Suspense fallback={<Skeleton kind={routeSkeleton(pathname)} />}>
          <FrameRoutes views={views} />
          <Loaded on={setLoaded} />
        </Suspense>
      </ErrorBoundary>
    </>
  );

  if (health) {
    return (
      <div className="cv-frame cv-frame-health">
        <div className="cv-health-band" aria-hidden="true" />
        <main className="cv-main cv-main-full">{main}</main>
        {palette}
      </div>
    );
  }

  const badge = alertBadgeCount({ onProjectRoute: onProject, firingCount: firing.data, overview: overview.data });
  const projectLoaded = onProject && project.data !== undefined && !project.isPlaceholderData;
  const projectName: string | null = onProject ? (project.data?.summary?.project?.name ?? null) : null;

  return (
    <div className="cv-frame">
      <Rail pathname={pathname} badge={badge} />
      <div className="cv-body">
        <TopBar
          connection={connection}
          connected={connected}
          pathname={pathname}
          projectId={projectId}
          range={range}
          agentLabel={agentButtonLabel(onProject, projectLoaded)}
          showAgent={showAgentButton(pathname)}
          onAgent={() => setDrawerAt(here)}
          NewProjectButton={views.newProjectButton}
        />
        <main className="cv-main">{main}</main>
      </div>
      <TabBar pathname={pathname} badge={badge} />
      <AgentDrawer
        open={drawerOpen && showAgentButton(pathname)}
        onClose={closeDrawer}
        projectId={projectId}
        projectName={projectName}
        Content={views.agentDrawer}
      />
      {palette}
    </div>
  );
}
