// Long work on the page's thread cut into short tasks. The work calls the
// pacer at each step; once the slice is spent the pacer answers a promise of
// the next task, so input, timers and frames get their turn in between, and
// otherwise answers nothing, so a step costs no wait.

/** The longest stretch of work between two yields, ms. */
export const SLICE_MS = 8;

export interface SliceOptions {
  sliceMs?: number;
  now?: () => number;
  /** Resolves in a later task. */
  nextTask?: () => Promise<void>;
}

const timeout = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A pacer for one piece of work, its first slice starting now. */
export function taskSlices({ sliceMs = SLICE_MS, now = () => performance.now(), nextTask = timeout }: SliceOptions = {}): () => Promise<void> | undefined {
  let sliceStart = now();
  return () => {
    if (now() - sliceStart <= sliceMs) return undefined;
    return nextTask().then(() => {
      sliceStart = now();
    });
  };
}
