// Entering a notebook that shows a reader: the reader's code, PDF.js's worker
// and the document itself are all asked for at once, beside the workspace's
// own chunk, instead of one after the other as each lazily loaded part
// reaches the next (entry → workspace → reader → PDF.js → loader → worker →
// document); a PDF is opened as soon as its bytes are in.
import type { QueryClient } from "@tanstack/react-query";
import { prefetchStoredPdf, warmPdfFetcher, warmPdfWorker } from "../import/pdf_prefetch";
import { queries } from "../ipc";
import type { WorkspaceView } from "../lib/search_params";
import { chooseActiveDocument, choosePaneView } from "../workspace/active_document";
import { readLayout } from "../workspace/layout_store";
import { loadEpubReader, loadPdfReader } from "../workspace/reader_code";
import { loadStudyTabCode } from "../workspace/study_code";

export interface ReaderRoute {
  notebookId: string;
  doc?: string;
  view?: WorkspaceView;
}

/** Starts loading what the notebook's reader will need, as the workspace
 * will choose it; the study tab's code when it will show the map alone.
 * Never waits and never fails: the workspace and the reader load
 * everything themselves anyway, and report what goes wrong. */
export function preloadReader(queryClient: QueryClient, { notebookId, doc, view }: ReaderRoute): void {
  warmPdfFetcher();
  // The same query the workspace asks, so its answer is shared.
  queryClient
    .ensureQueryData(queries.notebookDocuments(notebookId))
    .then((documents) => {
      const layout = readLayout(notebookId);
      const active = chooseActiveDocument(documents, doc, layout.activeDocumentId);
      if (!active || choosePaneView(view, layout.paneView, true) === "map") {
        // The map alone: its tab's code is what the screen waits for.
        loadStudyTabCode(layout.studyPaneTab);
        return;
      }
      if (active.kind === "epub") {
        loadEpubReader().catch(() => {});
        return;
      }
      warmPdfWorker();
      prefetchStoredPdf(active.filePath);
      loadPdfReader().catch(() => {});
      void import("../reader/pdf/pdf_preopen").then(({ preopenStoredPdf }) => preopenStoredPdf(active.filePath));
    })
    .catch(() => {});
}
