/** The error of every server request: `message` is shown to the user, `status` is 0 without a response. */
export class RequestError extends Error {
  status: number;
  constructor(message: string, status: number) {
    super(message);
    this.name = "RequestError";
    this.status = status;
  }
}
