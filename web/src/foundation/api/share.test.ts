import { describe, expect, test } from "vitest";
import { shareAnswer } from "./share";

const parsed = (v: unknown) => JSON.parse(JSON.stringify(v));
const answer = {
  kpi: { projects: 2, projectStatus: { ok: 1, warn: 1 } },
  projects: [
    { project: { id: "prj_a", tags: ["web"] }, pinnedData: [{ id: "w1", data: { value: 3, spark: [1, 2, 3], at: 100 } }] },
    { project: { id: "prj_b", tags: [] }, pinnedData: [] },
  ],
  board: [{ id: "ov", data: { to: 100, breakdown: { values: [1, null, 2] } } }],
};

describe("sharing a new answer with the last one", () => {
  test("an equal answer is the last one itself", () => {
    const last = parsed(answer);
    expect(shareAnswer(last, parsed(answer))).toBe(last);
  });

  test("only the path to a change is new; the rest is the last answer's", () => {
    const last = parsed(answer);
    const next = parsed(answer);
    next.projects[0].pinnedData[0].data.at = 103;
    const before = JSON.stringify(next);
    const out = shareAnswer(last, next);
    expect(out).toEqual(next);
    expect(out).not.toBe(last);
    expect(out.kpi).toBe(last.kpi);
    expect(out.board).toBe(last.board);
    expect(out.projects[1]).toBe(last.projects[1]);
    expect(out.projects[0].project).toBe(last.projects[0].project);
    expect(out.projects[0].pinnedData[0].data.spark).toBe(last.projects[0].pinnedData[0].data.spark);
    expect(out.projects[0].pinnedData[0].data.at).toBe(103);
    // Neither value is changed: the demo service may hand out its own records.
    expect(JSON.stringify(next)).toBe(before);
    expect(last.projects[0].pinnedData[0].data.at).toBe(100);
  });

  test.each([
    ["an item added", (n: any) => n.projects.push({ project: { id: "prj_c" } }), (o: any, l: any) => expect(o.projects[1]).toBe(l.projects[1])],
    ["an item removed", (n: any) => n.projects.pop(), (o: any, l: any) => expect(o.projects[0]).toBe(l.projects[0])],
    ["a key added", (n: any) => (n.kpi.servers = 3), (o: any, l: any) => expect(o.kpi.projectStatus).toBe(l.kpi.projectStatus)],
    ["a key removed", (n: any) => delete n.kpi.projects, (o: any, l: any) => expect(o.kpi.projectStatus).toBe(l.kpi.projectStatus)],
    ["a key's value now null", (n: any) => (n.board[0].data.breakdown = null), (o: any, l: any) => expect(o.projects).toBe(l.projects)],
    ["an object now an array", (n: any) => (n.kpi.projectStatus = [1]), (o: any, l: any) => expect(o.projects).toBe(l.projects)],
    ["a value in a list of numbers", (n: any) => (n.board[0].data.breakdown.values[2] = 5), (o: any, l: any) => expect(o.kpi).toBe(l.kpi)],
  ])("%s: the answer reads as the new one and keeps what did not change", (_name, change, kept) => {
    const last = parsed(answer);
    const next = parsed(answer);
    change(next);
    const out = shareAnswer(last, next);
    expect(out).toEqual(next);
    expect(out).not.toBe(last);
    kept(out, last);
  });

  test("values that are not plain records are compared by identity", () => {
    const at = new Date(0);
    const last = { at, list: [new Date(1)] };
    const next = { at: new Date(0), list: [new Date(1)] };
    const out = shareAnswer(last, next);
    expect(out.at).toBe(next.at);
    expect(out.list[0]).toBe(next.list[0]);
  });

  test("a first answer is taken as it is", () => {
    const next = parsed(answer);
    expect(shareAnswer(undefined, next)).toBe(next);
  });
});
