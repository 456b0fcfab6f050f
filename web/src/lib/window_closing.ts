// What the page finishes before the desktop window closes. The shell calls
// `window.__stackmereClosing()` when the user closes the window and destroys
// the page once the promise it answers has settled (or after a short wait,
// so a page that hangs cannot keep the window open). By then the field being
// typed in has saved itself (it loses the focus first) and every task
// registered here has run: a reader saves the position it was about to save.
//
// `__stackmereClosing` is part of the contract with src/shell: do not rename.

type ClosingTask = () => unknown;

const tasks = new Set<ClosingTask>();

/** Runs `task` when the window is about to close; what it answers (a
 * promise, say) is waited for. Answers the removal. */
export function onWindowClosing(task: ClosingTask): () => void {
  tasks.add(task);
  return () => void tasks.delete(task);
}

/** Takes the focus off the field being typed in (its own blur handler saves
 * it), then runs every closing task; settles once all of them have, whether
 * they succeeded or not. */
export async function settleBeforeClose(): Promise<void> {
  const focused = globalThis.document?.activeElement;
  if (focused && "blur" in focused && typeof focused.blur === "function") focused.blur();
  const running = [...tasks].map((task) => {
    try {
      return Promise.resolve(task());
    } catch (error) {
      return Promise.reject(error);
    }
  });
  await Promise.allSettled(running);
}

/** Makes `settleBeforeClose` reachable by the shell. */
export function installWindowClosing(scope: object = globalThis): void {
  (scope as { __stackmereClosing?: () => Promise<void> }).__stackmereClosing = settleBeforeClose;
}
