// Work that can wait until the page has drawn what it is busy with, such as
// starting a cover's image request. Everything queued runs together once the
// next frame is out and the page is idle, so a keystroke that mounts a
// screenful of cards paints them before any of their requests start, and a
// card gone again by then (the next keystroke replaced it) starts none.

type Job = () => void;

/** Longest a job waits for an idle moment, ms: a page that is never idle
 * (a long import, a busy reader) still gets its covers. */
const LONGEST_WAIT_MS = 150;

const queued = new Set<Job>();
let scheduled = false;

function runQueued() {
  scheduled = false;
  const jobs = [...queued];
  queued.clear();
  for (const job of jobs) job();
}

function afterNextFrame() {
  // WebKitGTK has no idle callbacks; a task queued from the frame's own
  // callback runs once that frame is drawn.
  if (typeof requestIdleCallback === "function") requestIdleCallback(runQueued, { timeout: LONGEST_WAIT_MS });
  else setTimeout(runQueued, 0);
}

/** Runs `job` after the next frame, when the page is idle; answers a
 * function that drops it if it has not run yet. */
export function whenIdle(job: Job): () => void {
  const entry: Job = () => job();
  queued.add(entry);
  if (!scheduled) {
    scheduled = true;
    requestAnimationFrame(afterNextFrame);
  }
  return () => {
    queued.delete(entry);
  };
}
