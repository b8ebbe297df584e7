import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router";
import { getActiveConnection, useActiveConnection } from "../connections/store";
import { Frame } from "./Frame";
import type { FrameViews } from "./views";

type ConnectModule = typeof import("../connect/ConnectScreen");

// Loaded only where it is shown, so the panel's first paint does not carry the connect screen.
let connectModule: Promise<ConnectModule> | null = null;
let loadedConnectScreen: ConnectModule["ConnectScreen"] | null = null;
function loadConnectScreen(): Promise<ConnectModule> {
  connectModule ??= import("../connect/ConnectScreen").then((m) => {
    loadedConnectScreen = m.ConnectScreen;
    return m;
  });
  return connectModule;
}
const LazyConnectScreen = lazy(() => loadConnectScreen().then((m) => ({ default: m.ConnectScreen })));

export function isStatusRoute(pathname: string): boolean {
  return pathname === "/status" || pathname === "/status/";
}

/** Whether the first screen at `pathname` is the connect screen. */
export function connectScreenFirst(pathname: string): boolean {
  return pathname === "/connect" || (!isStatusRoute(pathname) && getActiveConnection() === null);
}

/**
 * Fetches the connect screen ahead of the first render. Once it is in, the route shows it in that
 * render: a suspended first render would hold the screen back a further 300 ms (React's fallback
 * throttle). A failed fetch is left to the route, which tries again and reports it.
 */
export function preloadConnectScreen(): Promise<void> {
  return loadConnectScreen().then(
    () => undefined,
    () => {
      connectModule = null;
    },
  );
}

function ConnectRoute() {
  const Loaded = loadedConnectScreen;
  if (Loaded) return <Loaded />;
  return (
    <Suspense fallback={null}>
      <LazyConnectScreen />
    </Suspense>
  );
}

// "/status" and "/connect" work without a connection; everything else needs one.
export function AppRoutes({ views }: { views: FrameViews }) {
  const connection = useActiveConnection();
  const PublicStatus = views.publicStatus;
  return (
    <Routes>
      <Route path="/status" element={<PublicStatus />} />
      <Route
        path="/connect"
        element={<ConnectRoute />}
      />
      <Route
        path="*"
        element={
          connection ? (
            <Frame key={connection.id} connection={connection} views={views} />
          ) : (
            <Navigate to="/connect" replace />
          )
        }
      />
    </Routes>
  );
}
