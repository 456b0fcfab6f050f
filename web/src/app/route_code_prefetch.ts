// The first screen's code, asked for by the entry before React, the router
// and the app frame are loaded and evaluated (the longest part of the
// page's start), instead of by the router once they have run. The router
// later asks for the same modules and finds them loaded or on their way.
//
// Only the workspace, whose code (and the PDF reader's, when it shows one)
// stands between opening a book and its first page: the other screens are
// small and their start is not held up the same way. When the workspace
// will show a reader, PDF.js's worker is started here too: compiling its
// script takes longer than anything else before the book can be parsed,
// and it runs off the page's thread. (Which kind of document the reader
// will show is known only once the notebook's documents are read; the
// worker, kept for the page's life, is then ready for a PDF opened later.)
// The notebook's documents are asked for here as well, so that the reader's
// code and its book can be chosen while the app is still starting.
import { preloadPdfCode, warmPdfFetcher, warmPdfWorker } from "../import/pdf_prefetch";
import { validateNotebookSearch } from "../lib/search_params";
import { readLayout } from "../workspace/layout_store";
import { readDocumentsEarly } from "./early_documents";
import { startReaderCode } from "./reader_start";

/** The notebook id when `pathname` is a notebook's workspace, else null. */
function workspaceNotebook(pathname: string): string | null {
  return /^\/notebook\/([^/]+)\/?$/.exec(pathname)?.[1] ?? null;
}

/** Whether the workspace at this address will show a reader, as far as the
 * address and the stored layout tell: not when either asks for the map alone. */
export function showsReader(notebookId: string, search: string): boolean {
  const asked = validateNotebookSearch({ view: new URLSearchParams(search).get("view") ?? undefined }).view;
  return (asked ?? readLayout(notebookId).paneView) !== "map";
}

/** The address's own choice of document and view, as the route reads them. */
function routeChoice(search: string) {
  const params = new URLSearchParams(search);
  return validateNotebookSearch({ doc: params.get("doc") ?? undefined, view: params.get("view") ?? undefined });
}

/** Starts loading the code of the screen at `pathname` (and, for a reader,
 * PDF.js's worker, the notebook's documents and then what the chosen
 * document needs); never waits and never fails (the router loads it again
 * and reports what goes wrong). */
export function prefetchRouteCode(pathname: string, search = ""): void {
  const notebookId = workspaceNotebook(pathname);
  if (notebookId === null) return;
  void import("../workspace/WorkspaceScreen").catch(() => {});
  if (!showsReader(notebookId, search)) return;
  warmPdfWorker();
  warmPdfFetcher();
  preloadPdfCode();
  const { doc, view } = routeChoice(search);
  readDocumentsEarly(notebookId).then(
    (documents) => startReaderCode(documents, { notebookId, doc, view }),
    () => {},
  );
}
