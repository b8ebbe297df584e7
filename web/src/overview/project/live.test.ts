import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { RequestError } from "../../foundation/api/errors";
import { liveLabel, startLiveReading, type LiveState, type Visibility } from "./live";

describe("live label", () => {
  const lastRun = new Date(2024, 0, 1, 14, 3).toISOString();
  test.each<[string, LiveState, string, string | null]>([
    ["before the first answer", { error: null, answered: false, live: null }, "采集中", null],
    ["no live collectors", { error: null, answered: true, live: { total: 0, fresh: 0 } }, "无主动采集", null],
    ["all fresh", { error: null, answered: true, live: { total: 4, fresh: 4, lastRun } }, "LIVE", "5s 14:03"],
    ["three of four fresh", { error: null, answered: true, live: { total: 4, fresh: 3, lastRun } }, "采样延迟", "5s 14:03"],
    ["none fresh: no time", { error: null, answered: true, live: { total: 4, fresh: 0, lastRun } }, "采样延迟", "5s"],
    ["not offered", { error: "定时采集", answered: true, live: { total: 4, fresh: 4 } }, "定时采集", null],
    ["broken", { error: "连接中断", answered: false, live: null }, "连接中断", null],
  ])("%s", (_name, state, label, suffix) => {
    const l = liveLabel(state);
    expect(l.label).toBe(label);
    expect(l.suffix).toBe(suffix);
    expect(l.isLive).toBe(label === "LIVE");
  });

  test("the tooltip counts fresh collectors once answered, else repeats the label", () => {
    expect(liveLabel({ error: null, answered: true, live: { total: 4, fresh: 3 } }).tooltip).toBe(
      "每 5 秒刷新当前读数，历史曲线按采集器周期记录。近期已更新 3/4 个采集器",
    );
    expect(liveLabel({ error: "连接中断", answered: true, live: null }).tooltip).toBe("连接中断");
  });
});

describe("live rounds", () => {
  let hidden = false;
  let onChange: (() => void) | null = null;
  const visibility: Visibility = {
    hidden: () => hidden,
    subscribe: (cb) => {
      onChange = cb;
      return () => (onChange = null);
    },
  };
  const setHidden = (h: boolean) => {
    hidden = h;
    onChange?.();
  };

  beforeEach(() => {
    vi.useFakeTimers();
    hidden = false;
  });
  afterEach(() => vi.useRealTimers());

  const answer = (id = "prj_a") => ({ summary: { project: { id } }, live: { total: 2, fresh: 2, lastRun: new Date().toISOString() } });

  function run(send: (signal: AbortSignal) => Promise<unknown>) {
    const accept = vi.fn();
    const drop = vi.fn();
    const states: LiveState[] = [];
    const stop = startLiveReading({ projectId: "prj_a", send: vi.fn(send), accept, drop, report: (s) => states.push(s), visibility, now: Date.now });
    return { accept, drop, states, stop, last: () => states[states.length - 1] };
  }

  test("asks at once, then every 5 s; a counted answer is accepted", async () => {
    const send = vi.fn(() => Promise.resolve(answer()));
    const r = run(send);
    await vi.advanceTimersByTimeAsync(0);
    expect(send).toHaveBeenCalledTimes(1);
    expect(r.accept).toHaveBeenCalledTimes(1);
    expect(liveLabel(r.last()).label).toBe("LIVE");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(send).toHaveBeenCalledTimes(3);
    r.stop();
    expect(r.drop).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(send).toHaveBeenCalledTimes(3);
  });

  test("a 404 shows 定时采集 and pauses 30 s before asking again", async () => {
    const send = vi.fn(() => Promise.reject(new RequestError("not found", 404)));
    const r = run(send);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.last().error).toBe("定时采集");
    expect(r.drop).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(29_000);
    expect(send).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_500);
    expect(send).toHaveBeenCalledTimes(2);
    r.stop();
  });

  test.each([
    ["an answer without live", { summary: { project: { id: "prj_a" } } }],
    ["an answer for another project", answer("prj_b")],
  ])("%s counts as not supported", async (_name, body) => {
    const r = run(() => Promise.resolve(body));
    await vi.advanceTimersByTimeAsync(0);
    expect(r.accept).not.toHaveBeenCalled();
    expect(r.last().error).toBe("定时采集");
    r.stop();
  });

  test("other failures show 连接中断 and keep asking every 5 s; success clears it", async () => {
    let fail = true;
    const send = vi.fn(() => (fail ? Promise.reject(new RequestError("HTTP 502", 502)) : Promise.resolve(answer())));
    const r = run(send);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.last().error).toBe("连接中断");
    fail = false;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(send).toHaveBeenCalledTimes(2);
    expect(r.last().error).toBeNull();
    r.stop();
  });

  test("a round is limited to 9 s and never overlaps the next", async () => {
    const signals: AbortSignal[] = [];
    const send = vi.fn((signal: AbortSignal) => {
      signals.push(signal);
      return new Promise(() => {});
    });
    const r = run(send);
    await vi.advanceTimersByTimeAsync(8_000);
    expect(send).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(signals[0].aborted).toBe(true);
    expect(r.last().error).toBe("连接中断");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(send).toHaveBeenCalledTimes(2);
    r.stop();
  });

  test("hiding stops the rounds and drops a late answer; showing again restarts at once", async () => {
    let resolve: (v: unknown) => void = () => {};
    const send = vi.fn(() => new Promise((res) => (resolve = res)));
    const r = run(send);
    await vi.advanceTimersByTimeAsync(0);
    setHidden(true);
    resolve(answer());
    await vi.advanceTimersByTimeAsync(20_000);
    expect(r.accept).not.toHaveBeenCalled();
    expect(send).toHaveBeenCalledTimes(1);
    setHidden(false);
    expect(send).toHaveBeenCalledTimes(2);
    expect(liveLabel(r.last()).label).toBe("采集中");
    r.stop();
  });
});
