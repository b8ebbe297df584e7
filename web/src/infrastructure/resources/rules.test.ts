import { describe, expect, test } from "vitest";
import { addressText, dockerReading, notesText, sharedPill } from "./rules";

describe("resources table", () => {
  test.each([
    ["endpoint only", { id: "r", endpoint: "https://a.example.com" }, undefined, "https://a.example.com"],
    ["endpoint and server", { id: "r", endpoint: "https://a.example.com", serverId: "srv_1" }, "hk-api-1", "https://a.example.com · hk-api-1"],
    ["server and container, no endpoint", { id: "r", serverId: "srv_1", container: "api" }, "hk-api-1", "hk-api-1 / api"],
    ["unknown server shows its id", { id: "r", serverId: "srv_9" }, undefined, "srv_9"],
    ["nothing", { id: "r" }, undefined, ""],
  ])("address: %s", (_n, r, server, text) => {
    expect(addressText(r, server)).toBe(text);
  });

  test.each([
    [["p1", "p2", "p3"], "共享 3 个项目"],
    [["p1"], null],
    [undefined, null],
  ])("projects %o give pill %s", (projectIds, pill) => {
    expect(sharedPill({ id: "r", projectIds })).toBe(pill);
  });

  test("notes win over meta, meta is key=value", () => {
    expect(notesText({ id: "r", notes: "主站", meta: { a: "1" } })).toBe("主站");
    expect(notesText({ id: "r", meta: { region: "ap-hongkong", bucket: "x" } })).toBe("region=ap-hongkong · bucket=x");
    expect(notesText({ id: "r" })).toBe("");
  });

  test("a docker reading must be enabled and on the resource's server", () => {
    const r = { id: "res_1", serverId: "srv_1" };
    const good = { id: "c1", type: "docker", resourceId: "res_1", config: { serverId: "srv_1" } };
    expect(dockerReading(r, [{ ...good, enabled: false }, { ...good, config: { serverId: "srv_2" } }, good])).toBe(good);
    expect(dockerReading(r, [{ ...good, type: "http" }])).toBeUndefined();
  });
});
