// Extracting a document's text and sending it to the backend's page-text
// index, as the readers do on first opening and the search screen does for
// every document not indexed yet.
//
// A PDF gives one PageText per page, with the outline's headings and the
// starts of the chapters the reader would choose; an EPUB one per section
// that has text, headed by its first h1–h3.
import type { QueryClient } from "@tanstack/react-query";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { commands, writeCommand, type Document, type PageText } from "../ipc";
import { chooseChapters, pageTexts, type OutlineEntry } from "./pdf/chapters";
import { PageTextCache, readOutline } from "./pdf/pdf_document";

function checkAborted(signal?: AbortSignal): void {
  if (signal?.aborted) throw new DOMException("aborted", "AbortError");
}

/** The page texts of a PDF that is already open; its outline is read unless
 * the caller has it or is reading it. The texts are read while the outline
 * is: a large book's outline takes seconds of small questions to PDF.js's
 * worker, which the texts' questions fill the gaps of. */
export async function pdfPageTexts(
  pdf: PDFDocumentProxy,
  texts: { all(signal?: AbortSignal): Promise<string[]> },
  signal?: AbortSignal,
  knownOutline?: readonly OutlineEntry[] | Promise<readonly OutlineEntry[]>,
): Promise<PageText[]> {
  const [outline, all] = await Promise.all([knownOutline ?? readOutline(pdf), texts.all(signal)]);
  return pageTexts(all, outline, chooseChapters(outline, pdf.numPages));
}

async function extractPdf(document: Document, signal?: AbortSignal): Promise<PageText[]> {
  const { loadStoredPdf } = await import("../import/pdf_loader");
  const task = loadStoredPdf(document.filePath);
  try {
    const pdf = await task.promise;
    return await pdfPageTexts(pdf, new PageTextCache(pdf), signal);
  } finally {
    await task.destroy();
  }
}

async function extractEpub(document: Document, signal?: AbortSignal): Promise<PageText[]> {
  const { fetchStoredBook, openBook, bookPageTexts } = await import("./epub/book_file");
  const book = await openBook(await fetchStoredBook(document));
  checkAborted(signal);
  return bookPageTexts(book, { strict: true, signal });
}

/** The text of `document`, page by page (PDF) or section by section (EPUB). */
export function extractDocumentText(document: Document, signal?: AbortSignal): Promise<PageText[]> {
  return document.kind === "epub" ? extractEpub(document, signal) : extractPdf(document, signal);
}

/** Extracts `document`'s text and sends it with `index_document_content`.
 * Rejects with the failure (a PDF.js error, "Could not read " + title for an
 * EPUB that cannot be fetched, the backend's text) or an AbortError when
 * `signal` aborted before the pages were sent; nothing is sent then. */
export async function indexDocument(queryClient: QueryClient, document: Document, signal?: AbortSignal): Promise<void> {
  const pages = await extractDocumentText(document, signal);
  checkAborted(signal);
  await writeCommand(queryClient, "index_document_content", { documentId: document.id, pages });
}

/** What a reader does with the document it opened: unless the backend has
 * its text already, `extract` it and send it. A document without any text
 * (no page or section has some) is not sent, and is tried again at its next
 * opening. Never rejects: a failure is background work gone wrong, logged;
 * an abort (the reader closed) is silent. */
export async function indexUnlessIndexed(
  queryClient: QueryClient,
  documentId: string,
  extract: () => Promise<PageText[]>,
  signal: AbortSignal,
): Promise<void> {
  try {
    if (await commands.is_document_indexed({ documentId })) return;
    checkAborted(signal);
    const pages = await extract();
    checkAborted(signal);
    if (pages.length > 0) await writeCommand(queryClient, "index_document_content", { documentId, pages });
  } catch (error) {
    if (!signal.aborted) console.error("content indexing failed", error);
  }
}
