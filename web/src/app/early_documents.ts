// The notebook's documents, asked for by the entry on a notebook's address,
// before React, the router and the app frame are loaded and evaluated: the
// reader's code and its book are chosen from that list, so everything the
// first page waits for starts only once it is answered. The route's loader
// takes the same answer for the workspace's query instead of asking again.
import { invoke } from "../ipc/runtime";
import type { Document } from "../ipc/records";

let early: { notebookId: string; documents: Promise<Document[]> } | null = null;

/** Asks for `notebookId`'s documents and keeps the answer for the route. */
export function readDocumentsEarly(notebookId: string): Promise<Document[]> {
  const documents = invoke<Document[]>("list_notebook_documents", { notebookId });
  early = { notebookId, documents };
  // Whoever takes it reports a failure; nobody may be left to.
  documents.catch(() => {});
  return documents;
}

/** The early answer for `notebookId`, once; null when none was asked for
 * that notebook. Only the first route to ask may take it: a later visit
 * must read the list afresh. */
export function takeEarlyDocuments(notebookId: string): Promise<Document[]> | null {
  const taken = early;
  early = null;
  return taken && taken.notebookId === notebookId ? taken.documents : null;
}
