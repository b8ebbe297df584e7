import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { detectHost } from "./detect";
import { createHostRuntime } from "./runtime";
import { HostSettingsPanels } from "./SettingsPanels";

const desktopWin = { corvane: { call: async () => null } };
const iosWin = { Capacitor: { getPlatform: () => "ios", Plugins: {} } };
const androidWin = { Capacitor: { getPlatform: () => "android", Plugins: { ClientUpdate: {} } } };
const make = (win: object) => createHostRuntime(window, detectHost(win));
const button = (name: string) => screen.getByRole("button", { name });

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe("HostSettingsPanels", () => {
  test("a plain browser shows nothing", () => {
    const { container } = render(<HostSettingsPanels host={make({})} />);
    expect(container).toBeEmptyDOMElement();
  });

  test("zoom buttons step, disable at the bounds and follow outside changes", () => {
    const host = make(desktopWin);
    render(<HostSettingsPanels host={host} />);
    expect(screen.getByRole("region", { name: "界面缩放" })).toHaveTextContent("仅保存在本机，调整后立即生效");
    expect(screen.getByText("100%")).toBeInTheDocument();
    expect(button("恢复 100%")).toBeDisabled();

    fireEvent.click(button("缩小"));
    fireEvent.click(button("缩小"));
    expect(screen.getByText("80%")).toBeInTheDocument();
    expect(button("缩小")).toBeDisabled();
    expect(button("恢复 100%")).toBeEnabled();

    act(() => host.setZoom(150));
    expect(screen.getByText("150%")).toBeInTheDocument();
    expect(button("放大")).toBeDisabled();
    fireEvent.click(button("恢复 100%"));
    expect(screen.getByText("100%")).toBeInTheDocument();
    expect(localStorage.getItem("cv.client.zoom")).toBe("100");
  });

  test("mobile zoom stops at 120", () => {
    const host = make(androidWin);
    render(<HostSettingsPanels host={host} />);
    fireEvent.click(button("放大"));
    fireEvent.click(button("放大"));
    expect(screen.getByText("120%")).toBeInTheDocument();
    expect(button("放大")).toBeDisabled();
  });

  test.each([
    ["desktop", desktopWin],
    ["android", androidWin],
  ])("%s: 检查更新 fires cv.checkUpdate", (_, win) => {
    render(<HostSettingsPanels host={make(win)} />);
    const panel = screen.getByRole("region", { name: "客户端更新" });
    expect(panel).toHaveTextContent("Corvane 0.1.19 · 启动后自动检查新版本");
    const heard = vi.fn();
    window.addEventListener("cv.checkUpdate", heard);
    fireEvent.click(button("检查更新"));
    window.removeEventListener("cv.checkUpdate", heard);
    expect(heard).toHaveBeenCalledTimes(1);
  });

  test("iOS points to TestFlight and has no check button", () => {
    render(<HostSettingsPanels host={make(iosWin)} />);
    const panel = screen.getByRole("region", { name: "客户端更新" });
    expect(panel).toHaveTextContent("Corvane 0.1.19 · iOS 测试版");
    expect(panel).toHaveTextContent("请在 TestFlight 中查看和安装新版本。");
    expect(screen.queryByRole("button", { name: "检查更新" })).toBeNull();
  });

  test("desktop notifications: both on by default, kept in local storage, the second only with the first", () => {
    render(<HostSettingsPanels host={make(desktopWin)} />);
    const on = screen.getByRole("checkbox", { name: "桌面通知" });
    const background = screen.getByRole("checkbox", { name: "仅在窗口不在前台时通知" });
    expect(on).toBeChecked();
    expect(background).toBeChecked();
    fireEvent.click(background);
    expect(background).not.toBeChecked();
    fireEvent.click(on);
    expect(on).not.toBeChecked();
    expect(background).toBeDisabled();
    expect([localStorage.getItem("cv.notify"), localStorage.getItem("cv.notify.background")]).toEqual(["off", "off"]);
  });

  test("a plain browser asks for permission before turning notifications on", async () => {
    const requestPermission = vi.fn(async () => "denied");
    vi.stubGlobal("Notification", Object.assign(function Notification() {}, { permission: "default", requestPermission }));
    try {
      render(<HostSettingsPanels host={make({})} />);
      expect(screen.queryByRole("region", { name: "界面缩放" })).toBeNull();
      const on = screen.getByRole("checkbox", { name: "桌面通知" });
      expect(on).not.toBeChecked();
      fireEvent.click(on);
      expect(await screen.findByRole("status")).toHaveTextContent("浏览器未允许通知");
      expect(on).not.toBeChecked();
      expect(requestPermission).toHaveBeenCalledTimes(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
