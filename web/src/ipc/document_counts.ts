// The excerpt counts of the cached document lists, kept in step with a
// new, deleted or restored card: the library's list (`list_documents`,
// live cards of every notebook) and the notebook's own (`list_notebook_
// documents`, live cards of that notebook) each count the cards taken from
// a document. The source switcher and the library's document cards show
// these counts; reading either list again for each excerpt would read the
// whole library, and the map would be handed a new list of titles.
//
// Only a list held as last read is changed; one marked stale or being read
// is read again instead, as after any write.
import type { QueryClient } from "@tanstack/react-query";
import { queryKeys, type Key } from "./query_keys";
import type { Document } from "./records";

/** The lists whose counts include a card of `notebookId`. */
export function documentListKeys(notebookId: string | undefined): Key[] {
  return [queryKeys.documents(), queryKeys.notebookDocuments(notebookId)];
}

/** Adds `delta` to the count of `documentId` in both lists, synchronously.
 * Answers the keys it could not change in place, to be read again. */
export function countCards(client: QueryClient, notebookId: string, documentId: string, delta: number): Key[] {
  const unchanged: Key[] = [];
  for (const key of documentListKeys(notebookId)) {
    const query = client.getQueryCache().find<Document[]>({ queryKey: key, exact: true });
    if (!query) continue;
    const { status, isInvalidated, fetchStatus, data } = query.state;
    if (status !== "success" || isInvalidated || fetchStatus !== "idle" || !Array.isArray(data)) {
      unchanged.push(key);
      continue;
    }
    if (!data.some((document) => document.id === documentId)) continue;
    client.setQueryData<Document[]>(
      key,
      data.map((document) => (document.id === documentId ? { ...document, cardCount: Math.max(0, document.cardCount + delta) } : document)),
    );
  }
  return unchanged;
}
