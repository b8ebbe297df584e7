import { useState } from "react";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, test, vi } from "vitest";
import { Dialog } from "./dialog";
import { Field } from "./field";
import { SKELETON_LABELS, Skeleton } from "./skeleton";
import { StatusIcon, StatusPill, statusLevel, statusWord } from "./status";
import { Tabs } from "./tabs";
import { Toggle } from "./toggle";

afterEach(cleanup);

describe("Dialog", () => {
  function Host({ onClose = () => {} }: { onClose?: () => void }) {
    const [open, setOpen] = useState(true);
    return (
      <Dialog
        open={open}
        title="删除项目"
        onClose={() => {
          onClose();
          setOpen(false);
        }}
        footer={<button type="button">确定</button>}
      >
        <p>正文</p>
      </Dialog>
    );
  }

  test("Escape closes it", async () => {
    const onClose = vi.fn();
    render(<Host onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "删除项目" })).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("a press on the layer closes it, a press inside does not", async () => {
    const onClose = vi.fn();
    render(<Host onClose={onClose} />);
    await userEvent.click(screen.getByText("正文"));
    await userEvent.click(screen.getByRole("button", { name: "确定" }));
    expect(onClose).not.toHaveBeenCalled();
    // A drag from inside the box that ends on the layer is not an outside press.
    const layer = document.querySelector(".cv-dialog-layer")!;
    fireEvent.mouseDown(screen.getByText("正文"));
    fireEvent.click(layer);
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(layer);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("the close button reads 关闭; the wide form carries its class", async () => {
    const onClose = vi.fn();
    render(
      <Dialog title="详情" wide onClose={onClose}>
        x
      </Dialog>,
    );
    expect(screen.getByRole("dialog")).toHaveClass("cv-dialog-wide");
    await userEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onClose).toHaveBeenCalled();
  });

  test("Escape closes only the innermost of two dialogs; a busy dialog stays", async () => {
    const outer = vi.fn();
    const inner = vi.fn();
    const { rerender } = render(
      <>
        <Dialog title="外层" onClose={outer} />
        <Dialog title="内层" onClose={inner} />
      </>,
    );
    await userEvent.keyboard("{Escape}");
    expect(inner).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
    rerender(<Dialog title="外层" onClose={outer} dismissible={false} />);
    await userEvent.keyboard("{Escape}");
    await userEvent.click(document.querySelector(".cv-dialog-layer")!);
    expect(outer).not.toHaveBeenCalled();
  });
});

describe("Field", () => {
  test("the error wins over the hint and marks the control", () => {
    const { rerender } = render(
      <Field label="项目名" hint="最多 40 个字">
        <input />
      </Field>,
    );
    const input = screen.getByLabelText("项目名");
    expect(input).toHaveAccessibleDescription("最多 40 个字");
    rerender(
      <Field label="项目名" hint="最多 40 个字" error="不能为空">
        <input />
      </Field>,
    );
    expect(screen.queryByText("最多 40 个字")).toBeNull();
    expect(screen.getByLabelText("项目名")).toHaveAccessibleDescription("不能为空");
    expect(screen.getByLabelText("项目名")).toHaveAttribute("aria-invalid", "true");
  });
});

describe("Tabs and Toggle", () => {
  test("badges show only above 0; a press selects", async () => {
    const onChange = vi.fn();
    render(
      <Tabs
        tabs={[
          { value: "a", label: "面板", count: 3 },
          { value: "b", label: "告警", count: 0 },
        ]}
        value="a"
        onChange={onChange}
      />,
    );
    expect(screen.getByRole("tab", { name: /^面板\s*3$/ })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("tab", { name: "告警" })).toHaveAttribute("aria-selected", "false");
    await userEvent.click(screen.getByRole("tab", { name: "告警" }));
    expect(onChange).toHaveBeenCalledWith("b");
  });

  test("the toggle flips and keeps its spoken label", async () => {
    function Host() {
      const [on, setOn] = useState(false);
      return <Toggle checked={on} onChange={setOn} label="异常优先" />;
    }
    render(<Host />);
    const sw = screen.getByRole("switch", { name: "异常优先" });
    expect(sw).toHaveAttribute("aria-checked", "false");
    await userEvent.click(sw);
    expect(sw).toHaveAttribute("aria-checked", "true");
  });
});

describe("status conventions", () => {
  test.each([
    ["ok", "正常", "ok"],
    ["warn", "注意", "warn"],
    ["down", "异常", "down"],
    ["unknown", "未知", "unknown"],
    ["firing", "告警中", "down"],
    ["failed", "失败", "down"],
    ["success", "成功", "ok"],
    ["acked", "已确认", "unknown"],
    ["resolved", "已恢复", "unknown"],
    ["queued", "排队", "unknown"],
    ["running", "运行中", "unknown"],
    ["cancelled", "取消", "unknown"],
    ["constructor", "未知", "unknown"],
    [undefined, "未知", "unknown"],
  ])("%s → %s, coloured %s", (status, word, level) => {
    expect(statusWord(status)).toBe(word);
    expect(statusLevel(status)).toBe(level);
  });

  test.each([
    ["ok", "正常"],
    ["success", "正常"],
    ["warn", "注意"],
    ["down", "异常"],
    ["failed", "异常"],
    ["firing", "未知"],
    ["running", "未知"],
  ])("StatusIcon for %s is spoken %s", (status, label) => {
    render(<StatusIcon status={status} />);
    expect(screen.getByRole("img", { name: label })).toBeInTheDocument();
  });

  test("a pill shows the word, or a given text, with the level colour", () => {
    const { container, rerender } = render(<StatusPill status="firing" />);
    expect(container.firstChild).toHaveTextContent("告警中");
    expect(container.firstChild).toHaveAttribute("data-level", "down");
    rerender(<StatusPill status="ok" text="3 台正常" />);
    expect(container.firstChild).toHaveTextContent("3 台正常");
  });
});

test("every skeleton is busy and carries its spoken label", () => {
  for (const [kind, label] of Object.entries(SKELETON_LABELS)) {
    const { unmount } = render(<Skeleton kind={kind as keyof typeof SKELETON_LABELS} />);
    const el = screen.getByLabelText(label);
    expect(el).toHaveAttribute("aria-busy", "true");
    unmount();
  }
  expect(Object.keys(SKELETON_LABELS)).toHaveLength(15);
});
