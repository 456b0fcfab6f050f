// The page's excerpt-text normaliser: what a new excerpt's text looks like
// before `create_excerpt` stores it. One space between words, hyphenated line
// breaks joined, paragraphs separated by one blank line.
//
// The backend has its own normaliser for repairing stored excerpts; the two
// agree on ordinary text and differ on purpose in a few corners (which
// control characters vanish, which letters count as lower case, and how runs
// of several hyphenated breaks join). excerpt_text_cases.json holds the
// cases both are tested against, with the page's answer where it differs.

// Soft hyphen, zero-width characters, byte-order mark and the C0 controls and
// DEL other than tab, line feed and carriage return. C1 controls stay.
const INVISIBLE = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F\u00AD\u200B-\u200D\u2060\uFEFF]/g;

// A line feed, white space other than line feeds, a second line feed, and
// whatever white space follows: one paragraph break.
const PARAGRAPH_BREAK = /\n[^\S\n]*\n\s*/;

// A lower-case letter, a hyphen, white space, a lower-case letter: a word
// broken at the end of a line. Matches do not overlap, so of two breaks that
// share a letter only the first joins.
const HYPHENATED_BREAK = /(\p{Ll})-\s+(\p{Ll})/gu;

const WHITE_SPACE_RUN = /\s+/g;

function cleanParagraph(paragraph: string): string {
  return paragraph.replace(HYPHENATED_BREAK, "$1$2").replace(WHITE_SPACE_RUN, " ").trim();
}

/** The text as an excerpt stores it; never throws. */
export function normalizeExcerptText(text: string): string {
  const unified = text.replace(/\r\n/g, "\n").replace(/\r/g, "\n").replace(INVISIBLE, "");
  return unified
    .split(PARAGRAPH_BREAK)
    .map(cleanParagraph)
    .filter((paragraph) => paragraph !== "")
    .join("\n\n");
}
