import { Suspense } from "react";
import { BrowserRouter, useLocation } from "react-router";
import { QueryClientProvider } from "@tanstack/react-query";
import { queryClient } from "../foundation/api/request";
import { Notices } from "../foundation/display/notices";
import { Skeleton } from "../foundation/display/skeleton";
import { ErrorBoundary } from "../foundation/frame/ErrorBoundary";
import { AppRoutes, isStatusRoute } from "../foundation/frame/routes";
import type { FrameViews } from "../foundation/frame/views";
import { UpdateDialog } from "../foundation/host";
import { views as defaultViews } from "./views";

function Root({ views }: { views: FrameViews }) {
  const { pathname } = useLocation();
  return (
    <>
      {isStatusRoute(pathname) ? null : <UpdateDialog />}
      <Suspense fallback={<Skeleton kind="settings" />}>
        <AppRoutes views={views} />
      </Suspense>
    </>
  );
}

export function App({ views = defaultViews }: { views?: FrameViews }) {
  return (
    <ErrorBoundary>
      <QueryClientProvider client={queryClient}>
        <BrowserRouter>
          <Root views={views} />
        </BrowserRouter>
        <Notices />
      </QueryClientProvider>
    </ErrorBoundary>
  );
}
