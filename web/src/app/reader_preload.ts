// Entering a notebook that shows a reader: the reader's code, PDF.js's worker
// and the document itself are all asked for at once, beside the workspace's
// own chunk, instead of one after the other as each lazily loaded part
// reaches the next (entry → workspace → reader → PDF.js → loader → worker →
// document); a PDF is opened as soon as its bytes are in.
import type { QueryClient } from "@tanstack/react-query";
import { warmPdfFetcher } from "../import/pdf_prefetch";
import { commands, queries } from "../ipc";
import { takeEarlyDocuments } from "./early_documents";
import { startReaderCode, type ReaderRoute } from "./reader_start";

export type { ReaderRoute } from "./reader_start";

/** Starts loading what the notebook's reader will need, as the workspace
 * will choose it; the study tab's code when it will show the map alone.
 * Never waits and never fails: the workspace and the reader load
 * everything themselves anyway, and report what goes wrong. */
export function preloadReader(queryClient: QueryClient, route: ReaderRoute): void {
  const { notebookId } = route;
  const early = takeEarlyDocuments(notebookId);
  if (early) {
    // The entry asked already, and starts the reader's code itself on the
    // answer; the workspace's query takes that answer (or asks again, and
    // reports, when the early read failed).
    void queryClient.prefetchQuery({
      ...queries.notebookDocuments(notebookId),
      queryFn: () => early.catch(() => commands.list_notebook_documents({ notebookId })),
    });
    return;
  }
  warmPdfFetcher();
  // The same query the workspace asks, so its answer is shared.
  queryClient
    .ensureQueryData(queries.notebookDocuments(notebookId))
    .then((documents) => startReaderCode(documents, route))
    .catch(() => {});
}
