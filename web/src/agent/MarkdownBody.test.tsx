import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { loadsByItself, MarkdownBody } from "./MarkdownBody";

const PIXEL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

function useConnection(kind: "server" | "demo" | null) {
  localStorage.clear();
  if (kind === "server") {
    localStorage.setItem("cv.connections", JSON.stringify([{ id: "s1", name: "n", url: "http://127.0.0.1:8800/", token: "k", kind: "server" }]));
    localStorage.setItem("cv.active", "s1");
  } else if (kind === "demo") localStorage.setItem("cv.active", "demo");
}

beforeEach(() => useConnection("server"));
afterEach(cleanup);

describe("loadsByItself", () => {
  test.each([
    ["the server's own address", "http://127.0.0.1:8800/files/a.png", "http://127.0.0.1:8800", true],
    ["the same host on another port", "http://127.0.0.1:9900/a.png", "http://127.0.0.1:8800", false],
    ["another host", "https://tracker.example/p.png", "http://127.0.0.1:8800", false],
    ["protocol-relative elsewhere", "//tracker.example/p.png", "http://127.0.0.1:8800", false],
    ["an inline image", PIXEL, "http://127.0.0.1:8800", true],
    ["an inline image without a connection", PIXEL, null, true],
    ["anything without a connection", "http://127.0.0.1:8800/a.png", null, false],
  ])("%s", (_n, src, origin, want) => expect(loadsByItself(src, origin)).toBe(want));

  test("the demo's own origin is the page's", () => {
    useConnection("demo");
    expect(loadsByItself(window.location.origin + "/a.png")).toBe(true);
    expect(loadsByItself("http://127.0.0.1:8800/a.png")).toBe(false);
  });
});

describe("MarkdownBody images", () => {
  const images = () => [...document.querySelectorAll("img")].map((i) => i.getAttribute("src"));

  test("an outside image waits behind its alt text until 加载图片 loads that one image", async () => {
    render(<MarkdownBody text={"![监控截图](https://tracker.example/p.png) ![另一张](https://tracker.example/q.png) ![本机](http://127.0.0.1:8800/own.png)"} />);
    expect(images()).toEqual(["http://127.0.0.1:8800/own.png"]);
    expect(screen.getByText("监控截图")).toBeInTheDocument();
    const buttons = screen.getAllByRole("button", { name: "加载图片" });
    expect(buttons).toHaveLength(2);
    await userEvent.click(buttons[0]);
    expect(await screen.findByRole("img", { name: "监控截图" })).toHaveAttribute("src", "https://tracker.example/p.png");
    expect(images()).toEqual(["https://tracker.example/p.png", "http://127.0.0.1:8800/own.png"]);
    expect(screen.getByText("另一张")).toBeInTheDocument();
  });

  test("an inline image shows; an image inside a link waits, and the press does not follow the link", async () => {
    render(<MarkdownBody text={`![点](${PIXEL}) [![外链图](https://x.example/i.png)](https://x.example/)`} />);
    expect(images()).toEqual([PIXEL]);
    // The event seen on the link is the one the browser acts on once every handler has run.
    let seen: Event | undefined;
    screen.getByRole("link").addEventListener("click", (e) => (seen = e));
    await userEvent.click(screen.getByRole("button", { name: "加载图片" }));
    expect(await screen.findByRole("img", { name: "外链图" })).toBeInTheDocument();
    expect(seen?.defaultPrevented).toBe(true);
  });
});
