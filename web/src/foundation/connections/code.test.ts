import { describe, expect, test } from "vitest";
import { encodeConnectionCode, normaliseAddress, parseConnectionCode, targetOrigin } from "./code";

const b64url = (s: string) => Buffer.from(s, "utf8").toString("base64").replace(/\+/g, "-").replace(/\//g, "_");

describe("normaliseAddress", () => {
  test.each([
    ["  10.0.0.5:7241/ ", "http://10.0.0.5:7241"],
    ["HTTPS://panel.example.com:7241///", "HTTPS://panel.example.com:7241"],
    ["https://h/base/", "https://h/base"],
    ["Http://h", "Http://h"],
    ["ftp://h", "http://ftp://h"],
    ["   ", ""],
    ["/", ""],
  ])("%j → %j", (input, want) => expect(normaliseAddress(input)).toBe(want));
});

describe("parseConnectionCode", () => {
  const good = encodeConnectionCode({ u: "10.0.0.5:7241/", t: " cv_abc ", n: "香港运维机" });

  test("round trip: address normalised, key trimmed, UTF-8 name", () => {
    expect(parseConnectionCode(good)).toEqual({ url: "http://10.0.0.5:7241", token: "cv_abc", name: "香港运维机" });
  });

  test.each([
    ["surrounding white space", "\n  " + good + "  \n"],
    ["explicit padding", "cv1:" + b64url('{"u":"h:1","t":"k"}')],
    ["no padding", "cv1:" + b64url('{"u":"h:1","t":"k"}').replace(/=+$/, "")],
    ["standard alphabet", "cv1:" + Buffer.from('{"u":"h:1","t":"k?>"}').toString("base64")],
  ])("parses with %s", (_n, text) => expect(parseConnectionCode(text)).not.toBeNull());

  test.each([
    ["no prefix", b64url('{"u":"h","t":"k"}')],
    ["other prefix", "cv2:" + b64url('{"u":"h","t":"k"}')],
    ["invalid base64", "cv1:@@@!"],
    ["impossible length", "cv1:a"],
    ["padding in the middle", "cv1:ab=cd"],
    ["not UTF-8", "cv1:" + Buffer.from([0xff, 0xfe, 0x7b]).toString("base64")],
    ["not JSON", "cv1:" + b64url("hello")],
    ["JSON array", "cv1:" + b64url('["h","k"]')],
    ["JSON null", "cv1:" + b64url("null")],
    ["no u", "cv1:" + b64url('{"t":"k"}')],
    ["empty u", "cv1:" + b64url('{"u":"","t":"k"}')],
    ["u not a string", "cv1:" + b64url('{"u":5,"t":"k"}')],
    ["blank t", "cv1:" + b64url('{"u":"h","t":"   "}')],
    ["t not a string", "cv1:" + b64url('{"u":"h","t":1}')],
    ["just the prefix", "cv1:"],
  ])("%s → null", (_n, text) => expect(parseConnectionCode(text)).toBeNull());

  test("a name that is not a string reads as empty", () => {
    expect(parseConnectionCode("cv1:" + b64url('{"u":"h","t":"k","n":7}'))?.name).toBe("");
  });
});

describe("targetOrigin", () => {
  test.each([
    ["http://10.0.0.5:7241", "http://10.0.0.5:7241"],
    ["https://panel.example.com:7241/base", "https://panel.example.com:7241"],
    ["HTTPS://Panel.Example.com", "https://panel.example.com"],
    ["http://user:pass@h:1", null],
    ["http://user@h:1", null],
    ["http://:pass@h", null],
    ["ftp://h", null],
    ["javascript:alert(1)", null],
    ["http://", null],
    ["", null],
    ["not a url", null],
  ])("%j → %j", (url, want) => expect(targetOrigin(url)).toBe(want));
});
