// How much of a long text a preview reads. Cards on the map, the excerpt
// list and menus show a text in a few clamped lines, and messages name a card
// by its start; reading or laying out a pasted megabyte whole, on every
// drawing of its card, held the map for over a second.

/** The most characters of a text a preview reads. */
export const PREVIEW_SOURCE_CHARS = 4_000;

/** The start of `source` a preview reads: after leading white space, at most
 * PREVIEW_SOURCE_CHARS characters, never ending inside a surrogate pair;
 * `cut` when text is left after it. A text within the limit is returned as
 * it is. */
export function textHead(source: string): { text: string; cut: boolean } {
  if (source.length <= PREVIEW_SOURCE_CHARS) return { text: source, cut: false };
  const start = source.search(/\S/);
  if (start < 0) return { text: "", cut: false };
  let end = Math.min(source.length, start + PREVIEW_SOURCE_CHARS);
  const last = source.charCodeAt(end - 1);
  if (end < source.length && last >= 0xd800 && last <= 0xdbff) end--;
  return { text: source.slice(start, end), cut: end < source.length };
}

/** A plain text as a preview shows it: unchanged within the limit, else its
 * start with "…" where it was cut. */
export function previewText(text: string): string {
  const head = textHead(text);
  return head.cut ? head.text.trimEnd() + "…" : head.text;
}
