// Build-time entry: draws the connect screen with React's own renderer in a DOM stand-in, so
// the copy in index.html is what the first render makes (see draw.ts).
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { ConnectScreen } from "./ConnectScreen";

export function drawConnectScreen(): string {
  const box = document.createElement("div");
  const root = createRoot(box);
  flushSync(() =>
    root.render(
      <MemoryRouter initialEntries={["/connect"]}>
        <ConnectScreen />
      </MemoryRouter>,
    ),
  );
  const html = box.innerHTML;
  root.unmount();
  return html;
}
