import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { RequestError } from "../../foundation/api/errors";
import { clock } from "../../foundation/display/time";
import {
  combinedLiveLabel,
  LIVE_IDLE,
  liveLabel,
  startLiveReading,
  type LiveSource,
  type LiveState,
  type Visibility,
} from "./reading";

const RUN = "2025-03-07T09:05:00Z";
const RUN_CLOCK = clock(Date.parse(RUN) / 1000);

describe("liveLabel", () => {
  test.each<[string, LiveState, string, string | null, boolean]>([
    ["before the first answer", LIVE_IDLE, "采集中", null, false],
    ["no live collectors", { error: null, answered: true, live: { total: 0, fresh: 0 } }, "无主动采集", null, false],
    ["all fresh", { error: null, answered: true, live: { total: 4, fresh: 4, lastRun: RUN } }, "LIVE", "5s " + RUN_CLOCK, true],
    ["three of four fresh", { error: null, answered: true, live: { total: 4, fresh: 3, lastRun: RUN } }, "采样延迟", "5s " + RUN_CLOCK, false],
    ["none fresh: no time", { error: null, answered: true, live: { total: 2, fresh: 0, lastRun: RUN } }, "采样延迟", "5s", false],
    ["not supported", { error: "定时采集", answered: true, live: { total: 4, fresh: 4 } }, "定时采集", null, false],
    ["broken", { error: "连接中断", answered: false, live: null }, "连接中断", null, false],
  ])("%s", (_n, state, label, suffix, isLive) => {
    const l = liveLabel(state);
    expect([l.label, l.suffix, l.isLive]).toEqual([label, suffix, isLive]);
  });

  test("the tooltip explains the rounds once answered, else repeats the label", () => {
    expect(liveLabel({ error: null, answered: true, live: { total: 4, fresh: 3 } }).tooltip).toBe(
      "每 5 秒刷新当前读数，历史曲线按采集器周期记录。近期已更新 3/4 个采集器",
    );
    expect(liveLabel({ error: "定时采集", answered: true, live: null }).tooltip).toBe("定时采集");
    expect(liveLabel(LIVE_IDLE).tooltip).toBe("采集中");
  });
});

describe("combinedLiveLabel", () => {
  const now = Date.parse("2025-03-07T10:00:00Z");
  const ok = (fresh: number, total = 2, lastRun = "2025-03-07T09:00:00Z"): LiveSource => ({ dataAt: now - 1000, live: { total, fresh, lastRun } });
  test.each<[string, LiveSource[], string]>([
    ["nothing", [], "无主动采集"],
    ["one failed, one fresh", [{ failed: true, dataAt: null }, ok(1)], "部分中断"],
    ["one failed, none fresh", [{ failed: true, dataAt: null }, ok(0)], "连接中断"],
    ["paused counts as broken", [{ paused: true, dataAt: now - 1000, live: null }], "连接中断"],
    ["data older than 30 s is broken", [{ dataAt: now - 31_000, live: { total: 1, fresh: 1 } }], "连接中断"],
    ["fresh wins over pending", [ok(1), { dataAt: null }], "LIVE"],
    ["a run within 30 s counts as live", [ok(0, 2, "2025-03-07T09:59:40Z")], "LIVE"],
    ["pending", [{ dataAt: null }, ok(0)], "采集中"],
    ["scheduled only", [{ dataAt: now - 1000, live: null }], "定时采集"],
    ["collectors but none fresh", [ok(0)], "等待采样"],
    ["no collectors at all", [ok(0, 0)], "无主动采集"],
  ])("%s", (_n, sources, label) => {
    expect(combinedLiveLabel(sources, now)).toBe(label);
  });
});

describe("startLiveReading", () => {
  let hidden = false;
  let onVisible: (() => void) | null = null;
  const visibility: Visibility = {
    hidden: () => hidden,
    subscribe(cb) {
      onVisible = cb;
      return () => (onVisible = null);
    },
  };
  const liveAnswer = (id = "srv_1") => ({ server: { id }, live: { total: 2, fresh: 2, lastRun: RUN } });

  beforeEach(() => {
    vi.useFakeTimers();
    hidden = false;
  });
  afterEach(() => vi.useRealTimers());

  function run(send: (signal: AbortSignal) => Promise<unknown>) {
    const states: LiveState[] = [];
    const accept = vi.fn();
    const drop = vi.fn();
    const sender = vi.fn(send);
    const stop = startLiveReading({
      send: sender,
      matches: (a) => (a.server as { id?: string } | undefined)?.id === "srv_1",
      accept,
      drop,
      report: (s) => states.push(s),
      visibility,
      now: () => Date.now(),
    });
    return { states, accept, drop, sender, stop, last: () => states[states.length - 1] };
  }

  test("asks at once and every 5 s; a counted answer is accepted", async () => {
    const r = run(async () => liveAnswer());
    await vi.advanceTimersByTimeAsync(0);
    expect(r.sender).toHaveBeenCalledTimes(1);
    expect(r.accept).toHaveBeenCalledTimes(1);
    expect(liveLabel(r.last()).label).toBe("LIVE");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(r.sender).toHaveBeenCalledTimes(3);
    r.stop();
    expect(r.drop).toHaveBeenCalled();
  });

  test.each([
    ["a 404", () => Promise.reject(new RequestError("HTTP 404", 404))],
    ["an answer without live", async () => ({ server: { id: "srv_1" } })],
    ["an answer for another server", async () => liveAnswer("srv_2")],
  ])("%s shows 定时采集 and is not asked again for 30 s", async (_n, send) => {
    const r = run(send);
    await vi.advanceTimersByTimeAsync(0);
    expect(liveLabel(r.last()).label).toBe("定时采集");
    expect(r.accept).not.toHaveBeenCalled();
    expect(r.drop).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(29_000);
    expect(r.sender).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(r.sender).toHaveBeenCalledTimes(2);
    r.stop();
  });

  test("another failure shows 连接中断 and keeps asking", async () => {
    const r = run(() => Promise.reject(new RequestError("无法连接服务器：x", 0)));
    await vi.advanceTimersByTimeAsync(0);
    expect(liveLabel(r.last()).label).toBe("连接中断");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.sender).toHaveBeenCalledTimes(2);
    r.stop();
  });

  test("a round is aborted after 9 s and none overlaps it", async () => {
    let signal: AbortSignal | undefined;
    const r = run((s) => {
      signal = s;
      return new Promise(() => {});
    });
    await vi.advanceTimersByTimeAsync(8_000);
    expect(r.sender).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_100);
    expect(signal?.aborted).toBe(true);
    expect(liveLabel(r.last()).label).toBe("连接中断");
    r.stop();
  });

  test("hiding stops and drops the mark; a late answer is ignored; showing restarts at once", async () => {
    let resolve: (v: unknown) => void = () => {};
    const r = run(() => new Promise((res) => (resolve = res)));
    await vi.advanceTimersByTimeAsync(0);
    hidden = true;
    onVisible?.();
    expect(r.drop).toHaveBeenCalled();
    resolve(liveAnswer());
    await vi.advanceTimersByTimeAsync(20_000);
    expect(r.accept).not.toHaveBeenCalled();
    expect(r.sender).toHaveBeenCalledTimes(1);
    hidden = false;
    r.sender.mockImplementation(async () => liveAnswer());
    onVisible?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(r.sender).toHaveBeenCalledTimes(2);
    expect(r.accept).toHaveBeenCalledTimes(1);
    r.stop();
  });
});
