import "@fontsource/ibm-plex-sans/400.css";
import "@fontsource/ibm-plex-sans/500.css";
import "@fontsource/ibm-plex-sans/600.css";
import "@fontsource/ibm-plex-mono/400.css";
import "@fontsource/ibm-plex-mono/500.css";
import "./app/styles.css";
import { createRoot } from "react-dom/client";
import { initHost } from "./foundation/host";
import { applyDemoParam, runLoginExchange } from "./foundation/connections/login";
import { App } from "./app/App";
import { connectScreenFirst, preloadConnectScreen } from "./foundation/frame/routes";
import { readSafeMode } from "./widgets/runtime/safeMode";
import { provideDemoService } from "./foundation/api/demoLink";

// Start-up order: host detection, safe mode, the demo switch, then the ticket exchange (the query
// cache is created when App's imports load, before any of it), then the first render. The connect
// screen, when it comes first, is fetched meanwhile and shows in that render.
initHost();
readSafeMode();
provideDemoService(() => import("./demo/service"));
applyDemoParam();
const connect = connectScreenFirst(window.location.pathname) ? preloadConnectScreen() : null;
await runLoginExchange();

const render = () => createRoot(document.getElementById("root")!).render(<App />);
if (connect && connectScreenFirst(window.location.pathname)) {
  // The routes' own redirect, made up front: the first render is then the screen itself.
  if (window.location.pathname !== "/connect") window.history.replaceState(null, "", "/connect");
  // Not awaited here: the screen's chunk imports this one, whose evaluation must end first.
  void connect.then(render);
} else {
  render();
}
