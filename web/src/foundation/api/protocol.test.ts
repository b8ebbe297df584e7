import { describe, expect, test } from "vitest";
import { bodyFor, errorMessage, headersFor, isOpenCall, joinUrl, parseBody } from "./protocol";

describe("protocol", () => {
  test.each([
    ["http://h:1", "/api/ping", "http://h:1/api/ping"],
    ["http://h:1/", "/api/ping", "http://h:1/api/ping"],
    ["http://h:1//", "/api/x?a=1", "http://h:1/api/x?a=1"],
    ["https://h/base", "/api/x", "https://h/base/api/x"],
    ["http://h", "api/x", "http://h/api/x"],
  ])("joinUrl(%s, %s)", (base, path, want) => expect(joinUrl(base, path)).toBe(want));

  test.each([
    ["GET", "/api/ping", true],
    ["GET", "/api/ping?x=1", true],
    ["POST", "/api/login/exchange", true],
    ["POST", "/api/public/status", true],
    ["POST", "/api/ping", false],
    ["GET", "/api/login/exchange", false],
    ["GET", "/api/public/status", false],
    ["GET", "/api/pingx", false],
    ["GET", "/api/settings", false],
  ])("%s %s open: %s", (method, path, open) => expect(isOpenCall(method, path)).toBe(open));

  test.each([
    ["POST", undefined, {}],
    ["PATCH", undefined, {}],
    ["POST", { a: 1 }, { a: 1 }],
    ["GET", { a: 1 }, undefined],
    ["DELETE", undefined, undefined],
  ] as const)("%s body %j → %j", (method, body, want) => expect(bodyFor(method, body)).toEqual(want));

  test("headers: key only on closed calls, content type only with a body", () => {
    expect(headersFor("k", false, true)).toEqual({ Authorization: "Bearer k", "Content-Type": "application/json" });
    expect(headersFor("k", true, false)).toEqual({});
    expect(headersFor("", false, false)).toEqual({});
  });

  test.each([
    ["", null],
    ["null", null],
    ['{"a":1}', { a: 1 }],
    ["[1]", [1]],
    ["<html>bad</html>", "<html>bad</html>"],
    ["42", 42],
  ])("parseBody(%j)", (text, want) => expect(parseBody(text)).toEqual(want));

  test.each([
    [400, { error: "名称已存在" }, "名称已存在"],
    [500, { error: "" }, "HTTP 500"],
    [500, { error: 3 }, "HTTP 500"],
    [502, "<html>Bad Gateway</html>", "HTTP 502"],
    [404, null, "HTTP 404"],
    [409, [{ error: "x" }], "HTTP 409"],
    [401, { error: "密钥无效" }, "密钥无效（连接密钥可能已失效，可在连接页重新连接）"],
    [401, "<html>login</html>", "HTTP 401（连接密钥可能已失效，可在连接页重新连接）"],
  ])("errorMessage(%i, %j)", (status, body, want) => expect(errorMessage(status, body)).toBe(want));
});
