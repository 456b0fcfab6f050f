// Reading a stored chapter aloud: which chapter holds the reader's current
// page or section, and the start options that read a chapter from its first
// unit to the end of its last.
import type { ReaderChapter } from "../reader_contract";
import type { ReadAloudStartOptions } from "../../read_aloud/controller";

interface UnitSpan {
  pageStart: number;
  pageEnd: number;
}

/** The chapter whose units (`pageStart` to `pageEnd`, inclusive) hold
 * `unit`, or null. Where chapters overlap, the one starting last wins: it is
 * the narrower one around the position. */
export function chapterAround<C extends UnitSpan>(chapters: readonly C[], unit: number): C | null {
  let found: C | null = null;
  for (const chapter of chapters) {
    if (chapter.pageStart <= unit && unit <= Math.max(chapter.pageStart, chapter.pageEnd) && (!found || chapter.pageStart >= found.pageStart)) {
      found = chapter;
    }
  }
  return found;
}

/** Reading `chapter`: from the start of its first unit, with the stop mark
 * at the end of its last (never before its first). Without a known end it
 * reads on to the end of the document. */
export function chapterReading(chapter: ReaderChapter): ReadAloudStartOptions {
  const unit = Math.max(1, chapter.startPage);
  return chapter.endPage === null ? { unit } : { unit, endUnit: Math.max(unit, chapter.endPage) };
}
