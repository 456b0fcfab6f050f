// The PDF reader's document, opened as soon as the route that shows it has
// its bytes rather than when the reader is mounted: the workspace and the
// reader are revealed in steps (lazily loaded screens, each shown a few
// hundred milliseconds after the one before), and PDF.js's parsing of the
// document and its reading of page 1 would otherwise start only after the
// last of them.
//
// The documents whose bytes are already on their way are opened the moment
// this module (and PDF.js with it) has been evaluated: the import that asked
// for it resolves only after the tasks the workspace's start queued
// meanwhile (renders of some tens of milliseconds each), and the book's
// parse, which runs in PDF.js's worker, would wait for all of them.
import type { PDFDocumentLoadingTask } from "pdfjs-dist";
import { loadStoredPdf } from "../../import/pdf_loader";
import { prefetchedPaths, takePrefetchedPdf } from "../../import/pdf_prefetch";

/** A document opened early and not taken by then is let go: the reader it
 * was for did not open (another view was chosen). */
const PREOPEN_KEPT_MS = 20_000;

const preopened = new Map<string, Promise<PDFDocumentLoadingTask | null>>();

/** Starts opening the stored PDF at `filePath` in the readers' worker from
 * the bytes the route prefetched, and reading its first page; nothing when
 * no bytes were prefetched or it is under way already. */
export function preopenStoredPdf(filePath: string): void {
  if (preopened.has(filePath)) return;
  const task = takePrefetchedPdf(filePath).then((data) => {
    if (!data) return null;
    const loading = loadStoredPdf(filePath, { data, readerWorker: true });
    loading.promise.then((pdf) => pdf.getPage(1)).catch(() => {});
    return loading;
  });
  preopened.set(filePath, task);
  setTimeout(() => {
    if (preopened.get(filePath) !== task) return;
    preopened.delete(filePath);
    void task.then((loading) => loading?.destroy());
  }, PREOPEN_KEPT_MS);
}

/** The reader's loading task for `filePath`: the one opened early, taken
 * once, or else a new one over the prefetched bytes or the stored file. The
 * caller owns it and destroys it. */
export async function openReaderPdf(filePath: string): Promise<PDFDocumentLoadingTask> {
  const early = preopened.get(filePath);
  if (early) {
    preopened.delete(filePath);
    const loading = await early;
    if (loading) return loading;
  }
  return loadStoredPdf(filePath, { data: await takePrefetchedPdf(filePath), readerWorker: true });
}

for (const filePath of prefetchedPaths()) preopenStoredPdf(filePath);
