import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { clearNotices, currentNotices } from "../foundation/display/notices";
import type { ChatApi } from "./api";
import { AskCard, FormCard } from "./Cards";
import type { Ask, CredentialForm } from "./types";

const fakeApi = () =>
  ({
    answer: vi.fn(async () => undefined),
    submitForm: vi.fn(async () => undefined),
    relay: vi.fn(async () => ({ result: "" })),
  }) as unknown as ChatApi & { answer: ReturnType<typeof vi.fn>; submitForm: ReturnType<typeof vi.fn> };

afterEach(() => {
  cleanup();
  clearNotices();
  sessionStorage.clear();
  localStorage.clear();
});

const options = [{ label: "重启", description: "先停再起" }, { label: "跳过" }];

describe("question cards", () => {
  test("one single-choice question sends on the first click and has no confirm button", async () => {
    const api = fakeApi();
    render(<AskCard ask={{ requestId: "r1", questions: [{ id: "q", question: "怎么处理？", options }] }} sessionId="s" busy api={api} />);
    expect(screen.queryByRole("button", { name: /确认/ })).toBeNull();
    expect(screen.getByPlaceholderText("或者输入其他答案…")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: /重启/ }));
    await waitFor(() => expect(api.answer).toHaveBeenCalledWith("s", "r1", { q: ["重启"] }));
  });

  test("a multi-choice question sends the chosen labels followed by the typed text", async () => {
    const api = fakeApi();
    const ask: Ask = { requestId: "r2", title: "选站点", questions: [{ id: "z", question: "选站点", multi: true, options }, { id: "n", question: "备注" }] };
    render(<AskCard ask={ask} sessionId="s" busy api={api} />);
    // The question that repeats the card title is not shown twice.
    expect(screen.getAllByText("选站点")).toHaveLength(1);
    fireEvent.click(screen.getByRole("checkbox", { name: /重启/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: /跳过/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: /跳过/ }));
    fireEvent.change(screen.getAllByPlaceholderText("或者输入其他答案…")[0], { target: { value: "  还有 c  " } });
    fireEvent.change(screen.getByPlaceholderText("输入你的回答…"), { target: { value: "今晚做" } });
    fireEvent.click(screen.getByRole("button", { name: /确认/ }));
    await waitFor(() => expect(api.answer).toHaveBeenCalledWith("s", "r2", { z: ["重启", "还有 c"], n: ["今晚做"] }));
  });

  test("a confirmation has no text fields; Enter in a field submits other cards", async () => {
    const api = fakeApi();
    const { unmount } = render(
      <AskCard ask={{ requestId: "r3", kind: "confirm", questions: [{ id: "q", question: "执行吗？", options, multi: true }] }} sessionId="s" busy api={api} />,
    );
    expect(screen.queryByRole("textbox")).toBeNull();
    unmount();
    render(<AskCard ask={{ requestId: "r4", questions: [{ id: "q", question: "原因？" }] }} sessionId="s" busy api={api} />);
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "磁盘满了" } });
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Enter" });
    await waitFor(() => expect(api.answer).toHaveBeenCalledWith("s", "r4", { q: ["磁盘满了"] }));
  });

  test.each<[string, Ask, boolean, string]>([
    ["an unanswered question in an idle session has expired", { requestId: "r", questions: [{ id: "q", question: "?", options }] }, false, "确认请求已过期，未执行"],
    ["an answered card with an empty answer shows a dash", { requestId: "r", answered: true, answer: {}, questions: [{ id: "q", question: "?", options }] }, false, "已回答：—"],
    ["an answered card lists the answer", { requestId: "r", answered: true, answer: { q: ["重启", "现在"] }, questions: [{ id: "q", question: "?", options }] }, true, "已回答：重启、现在"],
  ])("%s", (_what, ask, busy, text) => {
    render(<AskCard ask={ask} sessionId="s" busy={busy} api={fakeApi()} />);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByRole("radio")).toBeNull();
  });
});

describe("credential forms", () => {
  const form: CredentialForm = {
    requestId: "f1",
    title: "SSH 登录 hk-api-1",
    fields: [
      { name: "host", label: "主机", type: "text", required: true, value: "203.0.113.21" },
      { name: "user", label: "用户", type: "text", required: true, value: "root" },
      { name: "password", label: "密码", type: "password" },
      { name: "privateKey", label: "私钥", type: "textarea" },
    ],
  };
  const submit = () => fireEvent.click(screen.getByRole("button", { name: /连接并接入/ }));

  test("without a password or key nothing is sent", async () => {
    const api = fakeApi();
    render(<FormCard form={form} sessionId="s" busy api={api} />);
    submit();
    expect(currentNotices().map((n) => n.text)).toEqual(["请填写密码或私钥"]);
    fireEvent.change(screen.getByLabelText(/主机/), { target: { value: " " } });
    submit();
    expect(currentNotices().at(-1)?.text).toBe("请填写主机");
    expect(api.submitForm).not.toHaveBeenCalled();
  });

  test("the values go out once, stay out of page storage, and the button waits for the server's verdict", async () => {
    const api = fakeApi();
    const { rerender } = render(<FormCard form={form} sessionId="s" busy api={api} />);
    const password = screen.getByLabelText(/密码/) as HTMLInputElement;
    expect(password).toHaveAttribute("type", "password");
    expect(password).toHaveAttribute("autocomplete", "new-password");
    fireEvent.change(password, { target: { value: "s3cret-pass" } });
    submit();
    await waitFor(() => expect(api.submitForm).toHaveBeenCalledWith("s", "f1", { host: "203.0.113.21", user: "root", password: "s3cret-pass", privateKey: "" }));
    await waitFor(() => expect(screen.getByRole("button", { name: /连接并接入/ })).toBeDisabled());
    const stored = JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage });
    expect(stored).not.toContain("s3cret-pass");

    // A failed attempt reported by the server opens the button again.
    rerender(<FormCard form={{ ...form, summary: "认证失败：密码错误" }} sessionId="s" busy api={api} />);
    expect(screen.getByRole("alert")).toHaveTextContent("认证失败：密码错误");
    expect(screen.getByRole("button", { name: /连接并接入/ })).toBeEnabled();

    rerender(<FormCard form={{ ...form, submitted: true, summary: "已接入 hk-api-1" }} sessionId="s" busy api={api} />);
    expect(screen.getByText("已接入 hk-api-1")).toBeInTheDocument();
    expect(screen.queryByLabelText(/密码/)).toBeNull();
  });

  test("an unsubmitted form in an idle session has expired", () => {
    render(<FormCard form={form} sessionId="s" busy={false} api={fakeApi()} />);
    expect(screen.getByText("表单已过期")).toBeInTheDocument();
  });
});
