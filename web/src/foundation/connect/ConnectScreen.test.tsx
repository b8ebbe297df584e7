import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { encodeConnectionCode } from "../connections/code";
import { CODE_FORMAT_MESSAGE } from "../connections/connect";
import { getActiveConnection, listConnections, saveConnection } from "../connections/store";
import { clearNotices, currentNotices } from "../display/notices";
import { ConnectScreen } from "./ConnectScreen";
import { LOGIN_FAILED_TEXT } from "./ConnectForm";
import { Showcase } from "./Showcase";

const h = vi.hoisted(() => ({
  kind: null as null | "ios" | "desktop",
  verify: null as null | { resolve: (v: { name: string; version: string }) => void; reject: (e: Error) => void },
}));

vi.mock("../host", () => ({
  get clientKind() {
    return h.kind;
  },
}));
vi.mock("../connections/verify", () => ({
  verifyServer: () =>
    new Promise((resolve, reject) => {
      h.verify = { resolve, reject };
    }),
}));

function show(path = "/connect") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/connect" element={<ConnectScreen />} />
        <Route path="/" element={<div>总控台视图</div>} />
      </Routes>
    </MemoryRouter>,
  );
}

const CODE = encodeConnectionCode({ u: "10.0.0.5:7241/", t: " cv_key ", n: "码里的名字" });

beforeEach(() => {
  localStorage.clear();
  h.kind = null;
  h.verify = null;
});
afterEach(() => {
  cleanup();
  clearNotices();
  vi.useRealTimers();
});

describe("connect screen", () => {
  test("elements in order, with safe outbound links", () => {
    show();
    const text = document.body.textContent ?? "";
    const order = ["Corvane", "GitHub", "CNB", "项目运行，一目了然。", "项目访问趋势", "下载客户端", "在 Linux 服务器安装", "随机端口与 HTTPS", "连接你的 Corvane"];
    const at = order.map((t) => text.indexOf(t));
    expect(at.every((i) => i >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    for (const name of ["GitHub", "CNB", /TestFlight/]) {
      const link = screen.getByRole("link", { name });
      expect(link).toHaveAttribute("target", "_blank");
      expect(link).toHaveAttribute("rel", "noopener noreferrer");
    }
    expect(screen.getByRole("link", { name: /x64 · EXE/ }).getAttribute("href")).toMatch(/\/clients\/corvane-windows-x64\.exe$/);
    expect(screen.getByRole("tab", { name: "连接码" })).toHaveAttribute("aria-selected", "true");
    expect(screen.queryByText("已保存的服务端")).toBeNull();
  });

  test("downloads are hidden inside the iOS client", () => {
    h.kind = "ios";
    show();
    expect(screen.queryByText("下载客户端")).toBeNull();
    expect(screen.getByText("在 Linux 服务器安装")).toBeInTheDocument();
  });

  test("?login=failed starts with the sign-in message", () => {
    show("/connect?login=failed");
    expect(screen.getByRole("alert")).toHaveTextContent(LOGIN_FAILED_TEXT);
  });

  test("the 连接至 line follows the code as it is typed", async () => {
    show();
    const field = screen.getByPlaceholderText("cv1:…");
    fireEvent.change(field, { target: { value: "cv1:not-a-code" } });
    expect(screen.queryByText(/连接至/)).toBeNull();
    fireEvent.change(field, { target: { value: `  ${CODE}\n` } });
    expect(screen.getByText(/连接至/)).toHaveTextContent("连接至 http://10.0.0.5:7241");
    await userEvent.click(screen.getByRole("tab", { name: "地址 + 密钥" }));
    expect(screen.queryByText(/连接至/)).toBeNull();
    expect(screen.getByPlaceholderText("cv_…")).toHaveAttribute("type", "password");
  });

  test("a bad code shows the format message and leaves nothing saved", async () => {
    show();
    fireEvent.change(screen.getByPlaceholderText("cv1:…"), { target: { value: "cv1:!!!" } });
    await userEvent.click(screen.getByRole("button", { name: "连接" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(CODE_FORMAT_MESSAGE);
    expect(listConnections()).toEqual([]);
  });

  test("connect: busy while verifying, then notice, saved and entered", async () => {
    show("/connect?login=failed");
    fireEvent.change(screen.getByPlaceholderText("cv1:…"), { target: { value: CODE } });
    const button = screen.getByRole("button", { name: "连接" });
    await userEvent.click(button);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(button).toBeDisabled();
    expect(button.querySelector(".cv-spin")).not.toBeNull();
    await act(async () => h.verify!.resolve({ name: "服务端名", version: "1.0" }));
    expect(await screen.findByText("总控台视图")).toBeInTheDocument();
    expect(currentNotices().map((n) => n.text)).toEqual(["已连接 码里的名字"]);
    expect(getActiveConnection()).toMatchObject({ url: "http://10.0.0.5:7241", token: "cv_key", name: "码里的名字" });
  });

  test("a failed verification shows its message and clears the busy mark", async () => {
    show();
    await userEvent.click(screen.getByRole("tab", { name: "地址 + 密钥" }));
    fireEvent.change(screen.getByPlaceholderText("https://…"), { target: { value: "10.0.0.9:7241" } });
    fireEvent.change(screen.getByPlaceholderText("cv_…"), { target: { value: "cv_bad" } });
    await userEvent.click(screen.getByRole("button", { name: "连接" }));
    await act(async () => h.verify!.reject(new Error("密钥不正确")));
    expect(await screen.findByRole("alert")).toHaveTextContent("密钥不正确");
    expect(screen.getByRole("button", { name: "连接" })).toBeEnabled();
    expect(listConnections()).toEqual([]);
  });

  test("the demo button enters the demo connection", async () => {
    show();
    await userEvent.click(screen.getByRole("button", { name: "先看看演示数据" }));
    expect(await screen.findByText("总控台视图")).toBeInTheDocument();
    expect(getActiveConnection()?.kind).toBe("demo");
  });

  test("saved servers: delete without asking re-reads the list; 进入 enters", async () => {
    const a = saveConnection({ name: "香港运维机", url: "http://10.0.0.1:7241", token: "a" });
    saveConnection({ name: "上海", url: "https://sh.example.com", token: "b" });
    show();
    const list = screen.getByRole("region", { name: "已保存的服务端" });
    expect(within(list).getByText("https://sh.example.com")).toHaveClass("cv-mono");
    await userEvent.click(within(list).getAllByRole("button", { name: "删除" })[1]);
    expect(within(list).queryByText("上海")).toBeNull();
    expect(listConnections().map((c) => c.name)).toEqual(["香港运维机"]);
    await userEvent.click(within(list).getByRole("button", { name: "进入" }));
    expect(await screen.findByText("总控台视图")).toBeInTheDocument();
    expect(getActiveConnection()?.id).toBe(a.id);
  });
});

describe("showcase timing", () => {
  const current = () => document.querySelector('.cv-sc-pick[aria-current="true"]')?.textContent;

  test("advances every 7 s, wraps, and waits while the pointer is over it", () => {
    vi.useFakeTimers();
    render(<Showcase />);
    expect(current()).toBe("项目访问趋势");
    act(() => vi.advanceTimersByTime(6999));
    expect(current()).toBe("项目访问趋势");
    act(() => vi.advanceTimersByTime(1));
    expect(current()).toBe("服务器负载");
    act(() => vi.advanceTimersByTime(7000));
    expect(current()).toBe("异常追踪");
    act(() => vi.advanceTimersByTime(7000));
    expect(current()).toBe("项目访问趋势");

    fireEvent.mouseEnter(screen.getByRole("region", { name: "监控功能演示" }));
    act(() => vi.advanceTimersByTime(30000));
    expect(current()).toBe("项目访问趋势");
    fireEvent.mouseLeave(screen.getByRole("region", { name: "监控功能演示" }));
    act(() => vi.advanceTimersByTime(7000));
    expect(current()).toBe("服务器负载");
  });

  test("a touch stops it; the buttons still move and resume it", () => {
    vi.useFakeTimers();
    render(<Showcase />);
    fireEvent.touchStart(screen.getByRole("region", { name: "监控功能演示" }));
    act(() => vi.advanceTimersByTime(30000));
    expect(current()).toBe("项目访问趋势");
    fireEvent.click(screen.getByRole("button", { name: "上一项" }));
    expect(current()).toBe("异常追踪");
    fireEvent.click(screen.getByRole("button", { name: "自动轮播" }));
    expect(screen.getByRole("button", { name: "暂停轮播" })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(7000));
    expect(current()).toBe("项目访问趋势");
  });
});
