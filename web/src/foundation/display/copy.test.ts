import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { clearNotices, currentNotices } from "./notices";
import { COPY_FAILED, copyText } from "./copy";

const texts = () => currentNotices().map((n) => [n.kind, n.text]);

function setClipboard(writeText?: (t: string) => Promise<void>) {
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: writeText ? { writeText } : undefined,
  });
}

describe("copyText", () => {
  let execCommand: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    execCommand = vi.fn(() => true);
    Object.defineProperty(document, "execCommand", { configurable: true, value: execCommand });
  });
  afterEach(() => {
    clearNotices();
    setClipboard(undefined);
  });

  test("uses the clipboard when it is there", async () => {
    const writeText = vi.fn(async () => {});
    setClipboard(writeText);
    expect(await copyText("abc")).toBe(true);
    expect(writeText).toHaveBeenCalledWith("abc");
    expect(execCommand).not.toHaveBeenCalled();
    expect(texts()).toEqual([["info", "已复制"]]);
  });

  test.each([
    ["missing", undefined],
    ["refusing", async () => Promise.reject(new Error("denied"))],
  ])("falls back to a selected hidden field when the clipboard is %s", async (_n, writeText) => {
    setClipboard(writeText);
    let copied = "";
    execCommand.mockImplementation(() => {
      const field = document.activeElement as HTMLTextAreaElement;
      copied = field.value.slice(field.selectionStart, field.selectionEnd);
      return true;
    });
    expect(await copyText("secret line", "已复制命令")).toBe(true);
    expect(execCommand).toHaveBeenCalledWith("copy");
    expect(copied).toBe("secret line");
    expect(document.querySelector("textarea")).toBeNull();
    expect(texts()).toEqual([["info", "已复制命令"]]);
  });

  test.each([
    ["returns false", () => false],
    [
      "throws",
      () => {
        throw new Error("no");
      },
    ],
  ])("shows the error notice when the fallback %s", async (_n, impl) => {
    setClipboard(undefined);
    execCommand.mockImplementation(impl);
    expect(await copyText("x")).toBe(false);
    expect(texts()).toEqual([["error", COPY_FAILED]]);
    expect(await copyText("x", "ok", "无法访问剪贴板，请长按命令复制")).toBe(false);
    expect(texts()[1]).toEqual(["error", "无法访问剪贴板，请长按命令复制"]);
  });
});
