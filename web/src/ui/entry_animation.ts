// The kit's surfaces (dialogs, menus, tooltips) come in with a short CSS
// animation. CSS animations run on the document timeline, which WebKitGTK
// only moves on when it renders a frame; where it renders frames rarely
// (no GPU render node: virtual machines, remote sessions, Xvfb) an opening
// animation stops part-way and the surface stays translucent, with the
// screen beneath showing through. `finishEntryAnimation` is a callback ref
// that finishes the element's own animations once they should have ended,
// so the settled look never depends on frames arriving; where frames come,
// the animation has long finished and this changes nothing.

/** Longer than every entry animation of the kit (the longest runs 140 ms). */
export const ENTRY_ANIMATION_BOUND_MS = 200;

export function finishEntryAnimation(element: Element | null): (() => void) | void {
  if (element === null || typeof element.getAnimations !== "function") return;
  const timer = setTimeout(() => {
    for (const animation of element.getAnimations()) {
      // Only finite animations can be finished; none of the kit's loops.
      if (animation.effect?.getComputedTiming().endTime !== Infinity) animation.finish();
    }
  }, ENTRY_ANIMATION_BOUND_MS);
  return () => clearTimeout(timer);
}
