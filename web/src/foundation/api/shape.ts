// Plain guards for the shapes a view reads from an answer. A guard only says yes or no;
// `checked` turns a no into the RequestError every view already shows.
import { RequestError } from "./errors";

export type Guard = (v: unknown) => boolean;

export const UNREADABLE_ANSWER = "服务端返回的内容无法识别（可能被代理或登录页拦截）";
export const MALFORMED_ANSWER = "服务端返回的数据格式不对";

export const anything: Guard = () => true;
export const str: Guard = (v) => typeof v === "string";
export const num: Guard = (v) => typeof v === "number" && Number.isFinite(v);
export const bool: Guard = (v) => typeof v === "boolean";
export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** A field that may be missing (or null, as servers write an absent value) but has this shape when present. */
export const opt = (g: Guard): Guard => (v) => v === undefined || v === null || g(v);
export const list = (item: Guard = anything): Guard => (v) => Array.isArray(v) && v.every(item);
/** An object whose named fields have these shapes; other fields are not read and not checked. */
export const obj =
  (fields: Record<string, Guard> = {}): Guard =>
  (v) =>
    isRecord(v) && Object.keys(fields).every((k) => fields[k](v[k]));
/** An object used as a map: every value has this shape. */
export const dict = (value: Guard): Guard => (v) => isRecord(v) && Object.values(v).every(value);
export const text = opt(str);
export const count = opt(num);
/** An optional list of records that each carry a string id, with these fields. */
export const records = (fields: Record<string, Guard> = {}): Guard => opt(list(obj({ id: str, ...fields })));
export const either = (...gs: Guard[]): Guard => (v) => gs.some((g) => g(v));

/** The answer when it has the shape; otherwise the error its view shows, with the answer's status. */
export function checked<T>(value: unknown, status: number, guard: Guard): T {
  if (guard(value)) return value as T;
  throw new RequestError(typeof value === "string" ? UNREADABLE_ANSWER : MALFORMED_ANSWER, status);
}
