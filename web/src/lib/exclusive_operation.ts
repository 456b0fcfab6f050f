// The exclusive-operation guard: one named long operation at a time (an
// import, a backup export, a restore). Each screen or hook makes its own
// guard and disables its controls while `onChange` reports a running name.

export interface ExclusiveOperation {
  /** Runs `work` as `name` when nothing runs, answering its result (and
   * rejecting with its error); when another operation runs, answers
   * undefined at once without starting `work`. */
  run<T>(name: string, work: () => Promise<T>): Promise<T | undefined>;
  /** The running operation's name, or null. */
  running(): string | null;
}

export function createExclusiveOperation(onChange: (running: string | null) => void): ExclusiveOperation {
  let running: string | null = null;
  return {
    async run<T>(name: string, work: () => Promise<T>): Promise<T | undefined> {
      if (running !== null) return undefined;
      running = name;
      onChange(name);
      try {
        return await work();
      } finally {
        running = null;
        onChange(null);
      }
    },
    running: () => running,
  };
}
