// Work that waits for the next frame to be drawn, and no longer: a task
// queued from the frame's own callback runs once that frame is out (unlike
// `whenIdle`, it does not wait for the page to be idle).

/** Runs `job` in a task after the next frame. */
export function afterFrame(job: () => void): void {
  requestAnimationFrame(() => setTimeout(job, 0));
}
