import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { detectHost } from "./detect";
import { createHostRuntime } from "./runtime";
import { UpdateDialog } from "./UpdateDialog";

type State = { phase: string; version?: string; notes?: string; received?: number; total?: number };

// A fake host update manager that answers from a mutable phase.
function fakeManager(initial: State) {
  const state: Required<State> = { version: "", notes: "", received: 0, total: 0, ...initial };
  const actions: string[] = [];
  const answer = (action: string) => {
    actions.push(action);
    if (action === "download") state.phase = "downloading";
    if (action === "cancel") state.phase = "cancelling";
    return { ...state };
  };
  return { state, actions, answer };
}

const desktopHost = (answer: (a: string) => unknown) =>
  createHostRuntime(window, detectHost({ corvane: { call: async (_: string, a: string) => answer(a) } }));

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const checkNow = () => act(async () => void window.dispatchEvent(new Event("cv.checkUpdate")));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("UpdateDialog", () => {
  test.each([
    ["a plain browser", {}],
    ["iOS", { Capacitor: { getPlatform: () => "ios", Plugins: { ClientUpdate: { update: vi.fn() } } } }],
  ])("never shows or checks in %s", async (_, win) => {
    const host = createHostRuntime(window, detectHost(win));
    const update = vi.spyOn(host, "update");
    const { container } = render(<UpdateDialog host={host} />);
    await advance(10_000);
    await checkNow();
    expect(container).toBeEmptyDOMElement();
    expect(update).not.toHaveBeenCalled();
  });

  test("manual check, download with progress, Escape held back while busy, cancel", async () => {
    const m = fakeManager({ phase: "available", version: "0.2.0", notes: "修复", total: 3_145_728 });
    render(<UpdateDialog host={desktopHost(m.answer)} />);
    await checkNow();

    const dialog = screen.getByRole("dialog", { name: "发现新版本" });
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(screen.getByRole("status")).toHaveTextContent("发现新版本");
    expect(dialog.querySelector(".cv-update-version")!.textContent).toBe("Corvane 0.1.19　→　0.2.0");
    expect(screen.getByText("0.2.0").tagName).toBe("B");
    expect(screen.getByText("修复")).toBeInTheDocument();

    m.state.received = 1_048_576;
    fireEvent.click(screen.getByRole("button", { name: "下载更新 · 3.00 MB" }));
    await advance(0);
    expect(screen.getByRole("dialog", { name: "正在下载更新" })).toBeInTheDocument();
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "33");
    expect(screen.getByText("1.00 MB / 3.00 MB")).toBeInTheDocument();
    expect(screen.getByText("33%")).toBeInTheDocument();

    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "取消下载" }));
    expect(screen.getByRole("dialog", { name: "正在取消" })).toBeInTheDocument();
    await advance(0);
    m.state.phase = "cancelled";
    await advance(160);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(m.actions).toEqual(["check", "download", "cancel", "status"]);
  });

  test.each([
    ["Escape", () => fireEvent.keyDown(document.body, { key: "Escape" })],
    ["关闭", () => fireEvent.click(screen.getByRole("button", { name: "关闭" }))],
  ])("%s closes a finished check without asking the host", async (_, close) => {
    const m = fakeManager({ phase: "current" });
    render(<UpdateDialog host={desktopHost(m.answer)} />);
    await checkNow();
    expect(screen.getByRole("dialog", { name: "已是最新版本" })).toBeInTheDocument();
    close();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(m.actions).toEqual(["check"]);
  });

  test("Android asks the ClientUpdate plugin and offers 立即安装", async () => {
    const update = vi.fn(async (_: { action: string }) => ({ phase: "ready", version: "0.2.0" }));
    const win = { Capacitor: { getPlatform: () => "android", Plugins: { ClientUpdate: { update } } } };
    render(<UpdateDialog host={createHostRuntime(window, detectHost(win))} />);
    await advance(10_000);
    expect(update).toHaveBeenCalledWith({ action: "check" });
    expect(screen.getByRole("dialog", { name: "安装包已就绪" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "立即安装" }));
    await advance(0);
    expect(update).toHaveBeenLastCalledWith({ action: "install" });
  });

  test("unmounting stops the checks and ignores a late answer", async () => {
    let reply!: (v: unknown) => void;
    const call = vi.fn(() => new Promise((r) => (reply = r)));
    const host = createHostRuntime(window, detectHost({ corvane: { call } }));
    const view = render(<UpdateDialog host={host} />);
    await checkNow();
    view.unmount();
    reply({ phase: "checking" });
    await advance(2 * 24 * 60 * 60 * 1000);
    await checkNow();
    expect(call).toHaveBeenCalledTimes(1);
  });
});
