// Showing the sentence being read aloud on a book's page: the CSS custom
// highlight `tts-speaking` of the window that holds the text (a book frame
// has its own registry, so its ranges go to its own window), and the scroll
// that brings the sentence to the middle of the view.

export const SPEAKING_HIGHLIGHT = "tts-speaking";

interface HighlightWindow {
  CSS?: { highlights?: HighlightRegistry };
  Highlight?: typeof Highlight;
}

/** Makes `ranges` the window's `tts-speaking` highlight; none clears it.
 * False where the window has no custom highlights (nothing is shown then). */
export function setSpeakingHighlight(win: Window | null | undefined, ranges: readonly Range[]): boolean {
  const w = win as HighlightWindow | null | undefined;
  const registry = w?.CSS?.highlights;
  if (!registry || !w?.Highlight) return false;
  if (ranges.length === 0) registry.delete(SPEAKING_HIGHLIGHT);
  else registry.set(SPEAKING_HIGHLIGHT, new w.Highlight(...ranges));
  return true;
}

interface Span {
  top: number;
  bottom: number;
}

/** How far to scroll a view (positive: further down) to bring `target` to
 * its middle. With `margin`, 0 while the target lies inside the view at
 * least that many pixels away from both edges. */
export function centringScroll(target: Span, view: Span, margin?: number): number {
  if (margin !== undefined && target.top >= view.top + margin && target.bottom <= view.bottom - margin) return 0;
  return Math.round((target.top + target.bottom) / 2 - (view.top + view.bottom) / 2);
}
