// Spine sections whose file the archive lacks (or holds empty), or whose
// file declares more than the reader unpacks. The engine loads such a
// section as nothing: shown, it leaves a blank pane, and its page turns then
// point at no section at all. So turns pass over them, and a jump to one is
// refused before the engine is asked.
import type { FoliateBook } from "foliate-js/view.js";
import { BookFileTooLargeError, MAX_BOOK_FILE_BYTES } from "./book_archive";

export const NO_SECTION_TEXT = "none of the book's sections is in its file";

const tooLarge = (size: number | undefined) => (size ?? 0) > MAX_BOOK_FILE_BYTES;

/** The indices of the sections with no content in the archive, or more
 * than is unpacked. */
export function missingSections(book: FoliateBook): Set<number> {
  const missing = new Set<number>();
  book.sections.forEach((section, index) => {
    if (section.size === 0 || tooLarge(section.size)) missing.add(index);
  });
  return missing;
}

/** Takes the missing sections out of the reading order, so that page turns
 * skip them; throws when no section would be left to show. */
export function setAsideMissingSections(book: FoliateBook): Set<number> {
  const missing = missingSections(book);
  if (missing.size === book.sections.length) throw new Error(NO_SECTION_TEXT);
  for (const index of missing) book.sections[index]!.linear = "no";
  return missing;
}

/** The first section that can be shown, for a start the book's own
 * landmarks put in a missing one. */
export function firstPresentSection(book: FoliateBook, missing: ReadonlySet<number>): number {
  const inOrder = book.sections.findIndex((section, index) => !missing.has(index) && section.linear !== "no");
  return inOrder >= 0 ? inOrder : book.sections.findIndex((_, index) => !missing.has(index));
}

/** Throws the reason a jump to section `index` cannot be made, when it is
 * missing. */
export function refuseMissingSection(book: FoliateBook, missing: ReadonlySet<number>, index: number | undefined): void {
  if (index === undefined || !missing.has(index)) return;
  const section = book.sections[index];
  const name = section?.id;
  if (name && tooLarge(section.size)) throw new BookFileTooLargeError(name, MAX_BOOK_FILE_BYTES);
  throw new Error(name ? `${name} is missing from the book's file` : "the section is missing from the book's file");
}

/** Sets section `index` aside when reading its file shows it unpacks past
 * the bound although its header declared less (only reading finds that
 * out); answers whether it did. */
export async function setAsideIfTooLarge(book: FoliateBook, missing: Set<number>, index: number): Promise<boolean> {
  const section = book.sections[index];
  if (!section?.id || !book.loadText) return false;
  try {
    await book.loadText(section.id);
    return false;
  } catch (error) {
    if (!(error instanceof BookFileTooLargeError)) return false;
    // Recorded as the size it has, so that jumps there are refused with
    // the reason and turns pass over it, as for one that declared it.
    section.size = MAX_BOOK_FILE_BYTES + 1;
    section.linear = "no";
    missing.add(index);
    return true;
  }
}
