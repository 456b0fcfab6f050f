// What a notebook's reader needs, started as soon as the notebook's
// documents are known: the chosen reader's code and, for a PDF, PDF.js's
// worker, the document's bytes and its early opening (so that they load
// side by side rather than each once the part before it has run); the study
// tab's code instead when the workspace will show the map alone.
//
// Kept free of the query cache and the router: the entry calls it too,
// before either is loaded.
import { prefetchStoredPdf, warmPdfWorker } from "../import/pdf_prefetch";
import type { Document } from "../ipc/records";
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

/** Starts loading what the workspace of `route` will show first, chosen
 * from `documents` the way the workspace chooses. Never waits and never
 * fails: the workspace and the reader load everything themselves anyway,
 * and report what goes wrong. */
export function startReaderCode(documents: readonly Document[], { notebookId, doc, view }: ReaderRoute): void {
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
  // Evaluating the module opens the document (see pdf_preopen.ts); the call
  // serves a module evaluated before, for an earlier document.
  void import("../reader/pdf/pdf_preopen").then(({ preopenStoredPdf }) => preopenStoredPdf(active.filePath));
}
