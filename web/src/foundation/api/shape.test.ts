import { describe, expect, test } from "vitest";
import { RequestError } from "./errors";
import { MALFORMED_ANSWER, UNREADABLE_ANSWER, bool, checked, dict, either, list, num, obj, opt, records, str, type Guard } from "./shape";

const settings = obj({ model: opt(str), models: opt(list(str)), hasApiKey: opt(bool) });

describe("guards", () => {
  test.each<[string, Guard, unknown, boolean]>([
    ["text", str, "a", true],
    ["text refuses a number", str, 1, false],
    ["finite number", num, 3.5, true],
    ["NaN is not a number", num, NaN, false],
    ["Infinity is not a number", num, Infinity, false],
    ["numeric text is not a number", num, "3", false],
    ["list of texts", list(str), ["a", "b"], true],
    ["list with one wrong item", list(str), ["a", 2], false],
    ["an object is not a list", list(), { length: 0 }, false],
    ["object with optional fields missing", settings, {}, true],
    ["optional field as null", settings, { model: null }, true],
    ["object field where text is read", settings, { model: { id: "x" } }, false],
    ["a list is not an object", obj(), [], false],
    ["null is not an object", obj(), null, false],
    ["required field missing", obj({ id: str }), {}, false],
    ["map of numbers", dict(num), { ok: 1, down: 0 }, true],
    ["map with a text value", dict(num), { ok: "1" }, false],
    ["records need a string id", records(), [{ id: "a" }, { id: 2 }], false],
    ["records may be missing", obj({ items: records() }), {}, true],
    ["either list or count", either(list(), obj({ count: num })), { count: 2 }, true],
    ["neither", either(list(), obj({ count: num })), { count: "2" }, false],
  ])("%s", (_name, guard, value, ok) => expect(guard(value)).toBe(ok));
});

describe("checked", () => {
  test.each<[string, unknown, number, string | null]>([
    ["a good answer passes", { model: "gpt" }, 200, null],
    ["an HTML page", "<!doctype html><p>登录</p>", 200, UNREADABLE_ANSWER],
    ["any text where JSON was read", "ok", 203, UNREADABLE_ANSWER],
    ["an empty answer (null)", null, 200, MALFORMED_ANSWER],
    ["a list where an object was read", [], 200, MALFORMED_ANSWER],
    ["a wrong field", { model: 3 }, 200, MALFORMED_ANSWER],
  ])("%s", (_name, value, status, message) => {
    if (message === null) return expect(checked(value, status, settings)).toBe(value);
    let err: unknown;
    try {
      checked(value, status, settings);
    } catch (e) {
      err = e;
    }
    expect(err).toBeInstanceOf(RequestError);
    expect(err).toMatchObject({ message, status });
  });
});
