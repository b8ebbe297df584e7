// The clock guarded display code calls (see guard.ts); runs inside the frame.
export const RUN_LIMIT_MS = 1000;
export const TOO_LONG = "运行超过 1 秒，已停止";

export class RunTooLong extends Error {
  constructor() {
    super(TOO_LONG);
    this.name = "RunTooLong";
  }
}

export type Clock = { tick: () => void; stopped: () => boolean };

/**
 * The check the guarded code calls. The run starts at the first check after the frame yielded
 * (a message task marks the yield); past the limit it throws, and from then on every check
 * throws, so a catch inside the code cannot keep it going. `onStop` runs once.
 */
export function makeClock(onStop: () => void, now: () => number = () => performance.now(), limitMs = RUN_LIMIT_MS): Clock {
  let start = -1;
  let last = 0;
  let budget = 0;
  let step = 64;
  let stopped = false;
  const yielded = new MessageChannel();
  yielded.port1.onmessage = () => {
    start = -1;
    budget = 0;
  };
  const slow = () => {
    const t = now();
    if (start < 0) {
      start = t;
      yielded.port2.postMessage(0);
    } else if (t - start > limitMs) {
      stopped = true;
      yielded.port1.close();
      onStop();
      throw new RunTooLong();
    }
    // Checks stay rare in tight loops, yet come often when each step is slow.
    step = t - last > 8 ? Math.max(1, step >> 3) : Math.min(4096, step * 2);
    budget = step;
    last = t;
  };
  return {
    tick() {
      if (stopped) throw new RunTooLong();
      if (--budget <= 0) slow();
    },
    stopped: () => stopped,
  };
}
