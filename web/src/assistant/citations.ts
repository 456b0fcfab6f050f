// Citation markers in an answer's text: "[n]" with n from 1 to the highest
// citation the message carries. Anything else in brackets is the answer's own
// text and stays as written. Pure functions; the message renderer turns the
// citation segments into chips.

export type CitationSegment = { kind: "text"; text: string } | { kind: "citation"; index: number };

const DIGITS = /^[0-9]+$/;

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
  let scan = 0; // where to look for the next "["
  for (;;) {
    const open = text.indexOf("[", scan);
    if (open < 0) break;
    const close = text.indexOf("]", open + 1);
    if (close < 0) break;
    const inside = text.slice(open + 1, close);
    const n = DIGITS.test(inside) ? Number(inside) : 0;
    if (n >= 1 && n <= maxIndex) {
      pushText(text.slice(from, open));
      segments.push({ kind: "citation", index: n });
      from = close + 1;
      scan = close + 1;
    } else {
      scan = open + 1;
    }
  }
  pushText(text.slice(from));
  return segments;
}

/** A non-blank answer that cites none of its passages. */
export function isUnsupportedAnswer(content: string, maxIndex: number): boolean {
  if (content.trim() === "") return false;
  return !splitCitationMarkers(content, maxIndex).some((segment) => segment.kind === "citation");
}
