import { describe, expect, test } from "vitest";
import { sourceChipText, stripSourceComments } from "./memory";

describe("source comments", () => {
  test.each([
    ["a first-line comment goes", "<!-- source: srv_hk1:/srv/AGENTS.md -->\n# 部署", "\n# 部署"],
    ["two on one line both go", "a <!-- source: x --> b <!-- source: y -->", "a  b "],
    ["a comment split over two lines stays", "<!-- source: x\n-->\n# 部署", "<!-- source: x\n-->\n# 部署"],
    ["other comments stay", "<!-- note -->", "<!-- note -->"],
  ])("%s", (_name, text, expected) => expect(stripSourceComments(text)).toBe(expected));

  test("chips name the server when set", () => {
    expect(sourceChipText({ serverId: "srv_hk1", path: "/srv/AGENTS.md" })).toBe("srv_hk1:/srv/AGENTS.md");
    expect(sourceChipText({ path: "README.md" })).toBe("README.md");
  });
});
