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

/** A task posted to a channel of the page's own: unlike a timer of 0 ms,
 * which browsers stretch to 4 ms once timers nest, it runs as soon as the
 * page has handled what waits (input, timers, a frame due). */
let channel: { port: MessagePort; waiting: (() => void)[] } | null = null;
function posted(): Promise<void> {
  if (!channel) {
    const { port1, port2 } = new MessageChannel();
    const waiting: (() => void)[] = [];
    port1.onmessage = () => waiting.shift()?.();
    channel = { port: port2, waiting };
  }
  const { port, waiting } = channel;
  return new Promise<void>((resolve) => {
    waiting.push(resolve);
    port.postMessage(null);
  });
}

/** Resolves in the next task of the page's own channel. */
export const nextTask = (): Promise<void> => posted();

/** A pacer for one piece of work, its first slice starting now. */
export function taskSlices({ sliceMs = SLICE_MS, now = () => performance.now(), nextTask = posted }: SliceOptions = {}): () => Promise<void> | undefined {
  let sliceStart = now();
  return () => {
    if (now() - sliceStart <= sliceMs) return undefined;
    return nextTask().then(() => {
      sliceStart = now();
    });
  };
}
