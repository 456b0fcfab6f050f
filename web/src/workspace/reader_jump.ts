// A reader's jump as the workspace holds it. The reader is loaded lazily and
// mounted afresh for every document and view change, so a jump asked for
// while no reader is registered (the `card` parameter on a cold start, a
// card of another document) waits and runs as soon as one registers,
// instead of being lost.
export interface ReaderJump<T> {
  /** The reader's `register…` callback: null on unmount. */
  register: (jump: ((target: T) => void) | null) => void;
  /** Runs the registered jump now, or keeps `target` for the next reader
   * (only the latest waits). */
  run: (target: T) => void;
}

export function createReaderJump<T>(): ReaderJump<T> {
  let jump: ((target: T) => void) | null = null;
  let waiting: { target: T } | null = null;
  return {
    register(next) {
      jump = next;
      if (jump && waiting) {
        const { target } = waiting;
        waiting = null;
        jump(target);
      }
    },
    run(target) {
      if (jump) jump(target);
      else waiting = { target };
    },
  };
}
