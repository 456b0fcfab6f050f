// What an e-book's own metadata adds to its library record, on the first
// opening only. A record that already has a page count has been opened
// before: its title may have been edited by the user and is never touched
// again. On the first opening only the fields still missing are sent.
import type { Document as LibraryDocument } from "../../ipc";

type LanguageMap = string | Record<string, unknown>;

/** A string, or the first value of a map of languages; trimmed; null when empty. */
export function languageText(value: unknown): string | null {
  let text: unknown = value;
  if (typeof value === "object" && value !== null && !Array.isArray(value)) text = Object.values(value as Record<string, unknown>)[0];
  return typeof text === "string" && text.trim() !== "" ? text.trim() : null;
}

/** The book's author entries (one or a list; each a string or a record with
 * a name, itself possibly a map of languages) joined with ", ". */
export function authorsText(author: unknown): string | null {
  const entries = Array.isArray(author) ? author : author === undefined || author === null ? [] : [author];
  const names = entries
    .map((entry: unknown) =>
      typeof entry === "object" && entry !== null ? languageText((entry as { name?: LanguageMap }).name) : languageText(entry),
    )
    .filter((name): name is string => name !== null);
  return names.length > 0 ? names.join(", ") : null;
}

export interface MetaUpdate {
  id: string;
  title?: string;
  authors?: string;
  pageCount?: number;
}

/** The `update_document_meta` arguments for the first opening of `document`,
 * or null when there is nothing to send (a later opening, or nothing new). */
export function metaUpdate(
  document: Pick<LibraryDocument, "id" | "authors" | "pageCount">,
  book: { metadata?: { title?: unknown; author?: unknown }; sections: unknown[] },
): MetaUpdate | null {
  if (document.pageCount !== null) return null;
  const update: MetaUpdate = { id: document.id, pageCount: book.sections.length };
  const title = languageText(book.metadata?.title);
  if (title) update.title = title;
  const authors = authorsText(book.metadata?.author);
  if (authors && !document.authors) update.authors = authors;
  return update;
}
