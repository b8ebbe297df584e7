import type { ComponentType } from "react";
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FrameViews } from "../foundation/frame/views";
import { App } from "./App";

function Boom(): never {
  throw new Error("看板渲染失败");
}

const stub = (name: string): ComponentType => () => <div>{name}</div>;

const views: FrameViews = {
  overview: stub("overview"),
  health: stub("health"),
  projects: stub("projects"),
  project: stub("project"),
  boards: stub("boards"),
  servers: stub("servers"),
  server: stub("server"),
  alerts: stub("alerts"),
  agent: stub("agent"),
  externalAgent: stub("external"),
  settings: stub("settings"),
  publicStatus: Boom,
  agentDrawer: () => null,
  newProjectButton: () => null,
};

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  window.history.replaceState(null, "", "/");
});

// Outside the frame (the public board, the connect screen) only the root boundary stands guard.
test("a failure outside the frame shows the error screen instead of a blank page", () => {
  window.history.replaceState(null, "", "/status#tok");
  render(<App views={views} />);
  expect(screen.getByRole("heading", { name: "页面出错了" })).toBeInTheDocument();
  expect(screen.getByText("看板渲染失败")).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "重新加载" })).toBeInTheDocument();
});
