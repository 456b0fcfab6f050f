// The sentences of one unit of text, with their offsets in UTF-16 code
// units, so the reader can highlight what is spoken and a start or stop mark
// can fall inside a sentence.

export interface Sentence {
  /** The sentence trimmed of white space. */
  text: string;
  start: number;
  /** `start` + length of `text`. */
  end: number;
}

/** A run of non-terminators followed by terminators, by line breaks or by the
 * end of the text: the cut used where the web view has no sentence segmenter
 * for the locale. */
export const SENTENCE_FALLBACK_PATTERN = /[^.!?…。！？؟\n]+(?:[.!?…。！？؟]+|\n+|$)|[.!?…。！？؟\n]+/g;

interface RawPiece {
  segment: string;
  index: number;
}

function segmenterPieces(text: string, locale: string | undefined): RawPiece[] | null {
  const Segmenter = (Intl as { Segmenter?: typeof Intl.Segmenter }).Segmenter;
  if (!Segmenter) return null;
  try {
    const segmenter = new Segmenter(locale, { granularity: "sentence" });
    return Array.from(segmenter.segment(text), ({ segment, index }) => ({ segment, index }));
  } catch {
    return null; // a locale the segmenter refuses
  }
}

function fallbackPieces(text: string): RawPiece[] {
  const pieces: RawPiece[] = [];
  for (const match of text.matchAll(SENTENCE_FALLBACK_PATTERN)) {
    if (match[0] !== "") pieces.push({ segment: match[0], index: match.index });
  }
  return pieces;
}

export function splitSentences(text: string, locale?: string): Sentence[] {
  if (text === "") return [];
  const pieces = segmenterPieces(text, locale) ?? fallbackPieces(text);
  const sentences: Sentence[] = [];
  for (const { segment, index } of pieces) {
    const trimmed = segment.trim();
    if (trimmed === "") continue;
    const start = index + (segment.length - segment.trimStart().length);
    sentences.push({ text: trimmed, start, end: start + trimmed.length });
  }
  return sentences;
}

/** Loads the segmenter's sentence rules ahead of need: the web view reads
 * them on first use, which takes long enough (a good part of a second on a
 * slow machine) to delay the first spoken word. */
export function warmSentenceSegmenter(locale?: string): void {
  segmenterPieces("Warm up. Done.", locale);
}
