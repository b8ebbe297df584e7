import { describe, expect, test } from "vitest";
import { clock, dateClock, relativeTime } from "./time";

const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);
const ago = (s: number) => NOW / 1000 - s;

describe("relativeTime", () => {
  test.each([
    ["44 s ago", ago(44), "刚刚"],
    ["45 s ago", ago(45), "1 分钟前"],
    ["90 s ago", ago(90), "2 分钟前"],
    ["3,570 s ago", ago(3570), "60 分钟前"],
    ["one hour ago", ago(3600), "1 小时前"],
    ["5.5 hours ago", ago(5.5 * 3600), "6 小时前"],
    ["one day ago", ago(86400), "1 天前"],
    ["29 days ago", ago(29 * 86400), "29 天前"],
    ["in the future", ago(-600), "刚刚"],
    ["an ISO text", new Date(NOW - 7200_000).toISOString(), "2 小时前"],
    ["none", undefined, "从未"],
    ["null", null, "从未"],
    ["empty text", "", "从未"],
    ["unparsable text", "yesterday-ish", "—"],
    ["NaN", NaN, "—"],
  ])("%s", (_name, t, text) => {
    expect(relativeTime(t, NOW)).toBe(text);
  });

  test("30 days and older shows the local date", () => {
    const t = ago(40 * 86400);
    expect(relativeTime(t, NOW)).toBe(new Date(t * 1000).toLocaleDateString("zh-CN"));
    expect(relativeTime(t, NOW)).toMatch(/^\d{4}\/\d{1,2}\/\d{1,2}$/);
  });
});

describe("clock and dateClock", () => {
  const t = new Date(2024, 0, 5, 9, 7, 30).getTime() / 1000;
  test("two-digit local hours and minutes", () => {
    expect(clock(t)).toBe("09:07");
    expect(clock(new Date(2024, 10, 23, 23, 59).getTime() / 1000)).toBe("23:59");
  });
  test("month and day without leading zeros", () => {
    expect(dateClock(t)).toBe("1/5 09:07");
  });
  test("no valid time gives —", () => {
    expect(clock(NaN)).toBe("—");
    expect(dateClock(NaN)).toBe("—");
  });
});
