// How the transcript is laid out and what the head and progress lines say.
import { stepState, toolDisplayName, toolSummary } from "./tools";
import type { Item } from "./types";

export type Block =
  | { kind: "item"; item: Item; live: boolean }
  | { kind: "steps"; key: string; items: Item[]; live: boolean };

const lastUserIndex = (items: Item[]) => {
  for (let i = items.length - 1; i >= 0; i--) if (items[i].role === "user") return i;
  return -1;
};

/** Consecutive tool items form one step group; every other item stands alone. */
export function layoutTranscript(items: Item[], busy: boolean): Block[] {
  const lastUser = lastUserIndex(items);
  const blocks: Block[] = [];
  for (let i = 0; i < items.length; i++) {
    const it = items[i];
    if (it.role === "tool") {
      const prev = blocks[blocks.length - 1];
      if (prev?.kind === "steps") prev.items.push(it);
      else blocks.push({ kind: "steps", key: it.id, items: [it], live: busy && i > lastUser });
      continue;
    }
    const live = busy && (it.role === "ask" || it.role === "form" || !!it.streaming);
    blocks.push({ kind: "item", item: it, live });
  }
  return blocks;
}

export const stepIsLive = (groupLive: boolean, item: Item) => groupLive && item.tool?.status === "running";

/** An unanswered question or unsubmitted form after the last prompt while the run goes on. */
export function waitsForUser(items: Item[], busy: boolean): boolean {
  if (!busy) return false;
  const lastUser = lastUserIndex(items);
  return items.slice(lastUser + 1).some((it) => (it.role === "ask" && !it.ask?.answered) || (it.role === "form" && !it.form?.submitted));
}

/** The progress line under the transcript, or null when hidden. */
export function progressLine(items: Item[], busy: boolean, sending: boolean): string | null {
  if (!busy && !sending) return null;
  const last = items[items.length - 1];
  if (last && ((last.role === "tool" && last.tool?.status === "running") || last.streaming)) return null;
  if (waitsForUser(items, busy)) return "等待你确认";
  if (sending) return "正在发送…";
  return "正在处理…";
}

export const engineLabel = (engine: unknown) => (engine === "omp" ? "oh-my-pi" : "内置引擎");

/** The line under the chat's title. */
export function headLine(opts: {
  disconnected: boolean;
  busy: boolean;
  items: Item[];
  projectScope: boolean;
  engine: string | null;
}): string {
  let state: string;
  if (opts.disconnected) state = "连接中断，正在重连…";
  else if (opts.busy) state = waitsForUser(opts.items, true) ? "等待你确认" : "正在处理…";
  else state = opts.projectScope ? "项目会话" : "全局会话";
  return opts.engine ? state + " · " + opts.engine : state;
}

/** The characters revealed in the next animation frame of a live answer. */
export function revealStep(shown: number, total: number): number {
  const remaining = total - shown;
  if (remaining <= 0) return total;
  return shown + Math.min(remaining, Math.max(2, Math.ceil(remaining / 6)));
}

/** One step of bottom-following scroll: how far to move toward the bottom this frame. */
export function followStep(remaining: number, reducedMotion: boolean): number {
  if (remaining <= 0) return 0;
  if (reducedMotion || remaining < 3) return remaining;
  return Math.ceil(remaining * 0.3);
}

export const GLOBAL_QUICK_PROMPTS = [
  { label: "扫描本机 Docker", text: "扫描本机 Docker，列出运行状态和异常容器，只汇报结果，不接入项目。" },
  { label: "哪些项目有异常？", text: "哪些项目有异常？" },
  { label: "查看服务器负载", text: "查看服务器负载" },
];

export const PROJECT_QUICK_PROMPTS = [
  { label: "查看当前项目的健康状况", text: "查看当前项目的健康状况" },
  { label: "分析近 24 小时流量", text: "分析近 24 小时流量" },
  { label: "检查最近失败的任务", text: "检查最近失败的任务" },
];

/** "HH:MM" of an item's time in the Chinese locale, or "" when it has none. */
export function itemClock(at: string | undefined): string {
  const ms = Date.parse(at ?? "");
  if (!Number.isFinite(ms)) return "";
  return new Date(ms).toLocaleTimeString("zh-CN", { hour: "2-digit", minute: "2-digit", hour12: false });
}

const oneLine = (t: string) => t.replace(/\s+/g, " ").trim();

/** The conversation as Markdown: each turn under its speaker, each tool step on one line. */
export function transcriptMarkdown(title: string, items: Item[], busy: boolean): string {
  const out: string[] = ["# " + oneLine(title)];
  let speaker = "";
  const turn = (who: string) => {
    if (speaker !== who) out.push("## " + who);
    speaker = who;
  };
  for (const block of layoutTranscript(items, busy)) {
    if (block.kind === "steps") {
      turn("Agent");
      const lines = block.items.map((it) => {
        const tool = it.tool ?? { callId: it.id, name: "", status: "" };
        const live = stepIsLive(block.live, it);
        // As the step row reads: the tool, what it worked on (else its display name), its state.
        const named = toolDisplayName(tool.name);
        const summary = oneLine(toolSummary(tool.name, tool.args)) || (named !== tool.name ? named : "");
        return `- ${tool.name}${summary ? " · " + summary : ""} · ${stepState(tool, live)}`;
      });
      out.push(lines.join("\n"));
      continue;
    }
    const it = block.item;
    const text = (it.text ?? "").trim();
    if (!text) continue;
    if (it.role === "user") {
      turn("用户");
      out.push(text);
    } else if (it.role === "assistant") {
      turn("Agent");
      out.push(text);
    } else if (it.role === "notice") {
      out.push("> " + oneLine(text));
    }
  }
  return out.join("\n\n") + "\n";
}
