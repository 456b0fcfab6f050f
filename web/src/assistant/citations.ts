// Citation markers in an answer's text: "[n]" with n from 1 to the highest
// citation the message carries. Anything else in brackets is the answer's own
// text and stays as written. Pure functions; the message renderer turns the
// citation segments into chips.

export type CitationSegment = { kind: "text"; text: string } | { kind: "citation"; index: number };

const DIGITS = /^[0-9]+$/;

/** The first marker at or after `scan` whose number is from 1 to
 * `maxIndex`: where its "[" and "]" are and its number; null when none. */
function nextMarker(text: string, scan: number, maxIndex: number): { open: number; close: number; index: number } | null {
  for (;;) {
    const first = text.indexOf("[", scan);
    if (first < 0) return null;
    const close = text.indexOf("]", first + 1);
    if (close < 0) return null;
    // Every "[" before the last one ahead of this "]" holds a "[" between
    // itself and the "]", so only that last one can open a marker; going
    // there at once keeps a text of many "[" from being read again per "[".
    const open = text.lastIndexOf("[", close);
    const inside = text.slice(open + 1, close);
    const n = DIGITS.test(inside) ? Number(inside) : 0;
    if (n >= 1 && n <= maxIndex) return { open, close, index: n };
    scan = close + 1;
  }
}

/** Splits `text` at every marker whose number is from 1 to `maxIndex`;
 * adjacent text is merged, so text and citation segments alternate as the
 * text has them. Leading zeros count ("[03]" is citation 3). */
export function splitCitationMarkers(text: string, maxIndex: number): CitationSegment[] {
  const segments: CitationSegment[] = [];
  const pushText = (piece: string) => {
    if (piece === "") return;
    const last = segments[segments.length - 1];
    if (last?.kind === "text") last.text += piece;
    else segments.push({ kind: "text", text: piece });
  };
  let from = 0; // start of the text not yet placed in a segment
  for (let marker = nextMarker(text, 0, maxIndex); marker; marker = nextMarker(text, from, maxIndex)) {
    pushText(text.slice(from, marker.open));
    segments.push({ kind: "citation", index: marker.index });
    from = marker.close + 1;
  }
  pushText(text.slice(from));
  return segments;
}

/** A non-blank answer that cites none of its passages. Stops at the first
 * marker: an answer may be megabytes long. */
export function isUnsupportedAnswer(content: string, maxIndex: number): boolean {
  if (content.trim() === "") return false;
  return nextMarker(content, 0, maxIndex) === null;
}
