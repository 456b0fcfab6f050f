// How much of a new result list its first frame draws: the hits that could
// show in the window below the list's top, each part of the list counted at
// the least height it can have, so the window is never left short; the rest
// follows once that frame is out. Each group's heading takes a line of its
// own, so a list of many small groups fills the window with fewer hits than
// the window's height over a hit's.

/** The least heights, in CSS px at a root font size of 16 px: a hit is a
 * line of page number and a line of snippet in its padding; a group adds its
 * heading line and the space around it. */
export const LEAST_HIT_HEIGHT = 54;
export const LEAST_GROUP_HEIGHT = 40;

export interface FirstScreen {
  /** Hits to draw at first, counted through the groups in order. */
  hits: number;
  /** Groups that begin within the window: the ones after them skip their
   * layout until near the view. */
  groups: number;
}

/** The first screen of groups of `sizes` hits (in list order) in `space` px
 * of window from the list's top down. A group that begins within the window
 * brings at least its first hit, and a hit that begins above the window's
 * bottom counts whole; at least one hit is drawn. */
export function firstScreen(sizes: readonly number[], space: number): FirstScreen {
  let left = space;
  let hits = 0;
  let groups = 0;
  for (const size of sizes) {
    if (left <= 0 && hits > 0) break;
    groups++;
    left -= LEAST_GROUP_HEIGHT;
    for (let i = 0; i < size && (i === 0 || left > 0); i++) {
      hits++;
      left -= LEAST_HIT_HEIGHT;
    }
  }
  return { hits, groups };
}

/** The window below the top of `list` (or of the window itself when there
 * is no list yet), in px at a root font size of 16 px. Read as an answer is
 * drawn, while the page's layout is still the last frame's, so it costs no
 * layout of its own. */
export function spaceBelow(list: Element | null): number {
  const top = list ? list.getBoundingClientRect().top : 0;
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  return ((window.innerHeight - Math.min(top, window.innerHeight)) * 16) / rem;
}
