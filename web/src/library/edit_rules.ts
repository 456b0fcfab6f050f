// What the library's edit dialogs send: the document's title-and-author
// change, the clean-up suggestion offered beside it, and a notebook's new
// title. Pure, so the dialogs stay thin.
import type { Document } from "../ipc";
import { cleanDocumentTitle } from "../import/clean_title";
import type { MetaChange } from "./library_data";

/** The change to send for the edited fields, or null when there is nothing
 * to send (an empty title, or both fields as stored). Both fields are
 * trimmed; a missing stored author counts as empty, and an emptied author
 * field sends the empty text. */
export function metaChangeOf(document: Pick<Document, "id" | "title" | "authors">, titleField: string, authorField: string): MetaChange | null {
  const title = titleField.trim();
  const author = authorField.trim();
  if (title === "") return null;
  const change: MetaChange = { id: document.id };
  if (title !== document.title) change.title = title;
  if (author !== (document.authors ?? "")) change.authors = author;
  return change.title === undefined && change.authors === undefined ? null : change;
}

export interface CleanUpSuggestion {
  title: string;
  /** Offered only while the author field is empty. */
  author?: string;
  /** The link's text: "Clean up: “…”" and " · " with the author found. */
  label: string;
}

/** The one-click clean-up of the edit dialog, or null when cleaning would
 * change nothing. */
export function cleanUpSuggestion(titleField: string, authorField: string): CleanUpSuggestion | null {
  const cleaned = cleanDocumentTitle(titleField);
  const author = authorField.trim() === "" ? cleaned.authorCandidate : undefined;
  if (cleaned.title === titleField && author === undefined) return null;
  const label = "Clean up: “" + cleaned.title + "”" + (author !== undefined ? " · " + author : "");
  return author !== undefined ? { title: cleaned.title, author, label } : { title: cleaned.title, label };
}

/** The title to send when renaming, or null when the trimmed text is empty
 * or unchanged. */
export function retitleOf(currentTitle: string, text: string): string | null {
  const title = text.trim();
  return title === "" || title === currentTitle ? null : title;
}
