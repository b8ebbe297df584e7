import { RequestError } from "../foundation/api/errors";

export { RequestError };

/** Ends the request with the text shown to the user; the status is what a Panel server would send. */
export function fail(message: string, status = 404): never {
  throw new RequestError(message, status);
}
