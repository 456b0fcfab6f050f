// The numbers the activity screen counts with and shows. The backend's
// figures are sums held at the largest 64-bit integer or the largest double,
// rows restored from an old backup may hold negative ones, and the page adds
// days up again over a period. Each figure is held between 0 and the largest
// integer a page number holds exactly, so a period's sum never becomes
// Infinity, a text never turns into exponent notation ("1.8e+308 p."), and
// nothing is shown below zero. Past that bound a figure has lost its units
// digits anyway: it is shown as the bound, the largest it can show.

/** The largest figure counted and shown. */
export const LARGEST_FIGURE = Number.MAX_SAFE_INTEGER;

/** A figure as the screen counts it: 0 for a negative or missing value
 * (null, NaN), at most LARGEST_FIGURE. */
export function boundedFigure(value: number | null | undefined): number {
  if (typeof value !== "number" || !(value > 0)) return 0;
  return Math.min(value, LARGEST_FIGURE);
}

/** The sum of two figures, held at LARGEST_FIGURE. */
export function addFigures(a: number, b: number): number {
  return Math.min(boundedFigure(a) + boundedFigure(b), LARGEST_FIGURE);
}

/** A figure rounded to a whole number, in plain digits. */
export function wholeText(value: number): string {
  return String(Math.round(boundedFigure(value)));
}
