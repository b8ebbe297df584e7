import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router";
import { useActiveConnection } from "../connections/store";
import { Frame } from "./Frame";
import type { FrameViews } from "./views";

// Loaded only where it is shown, so the panel's first paint does not carry the connect screen.
const ConnectScreen = lazy(() => import("../connect/ConnectScreen").then((m) => ({ default: m.ConnectScreen })));

export function isStatusRoute(pathname: string): boolean {
  return pathname === "/status" || pathname === "/status/";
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
        element={
          <Suspense fallback={null}>
            <ConnectScreen />
          </Suspense>
        }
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
