// The PDF reader's document: opened from the stored file (or taken opened
// from the route that showed it, see pdf_preopen.ts), and the work done once
// per document after its first page is on screen: the outline and the
// chapters recorded from it, every page's size, and the text indexed when
// the backend has none. That work waits for the first page because it
// would otherwise compete with it for PDF.js's worker.
import { useQueryClient } from "@tanstack/react-query";
import type { PDFDocumentLoadingTask, PDFDocumentProxy } from "pdfjs-dist";
import { useCallback, useEffect, useRef, useState } from "react";
import { notifyCouldNot, writeCommand, type Document } from "../../ipc";
import { indexUnlessIndexed, pdfPageTexts } from "../index_document";
import { chapterInputs, chooseChapters, type OutlineEntry } from "./chapters";
import { keptPageTexts } from "./kept_page_texts";
import { PageTextCache, readOutline, readPageSizes } from "./pdf_document";
import { openReaderPdf } from "./pdf_preopen";
import { openFailureReason } from "../ReaderOpenError";
import type { PageSize } from "./page_layout";

/** How long the background work waits for a first page that is never
 * drawn (its drawing failed) before it starts anyway. Generous: on a busy
 * machine page 1 of a large book takes seconds, and background work started
 * before it is drawn delays it further. */
const FIRST_DRAW_WAIT_MS = 10_000;

export type PdfOpening =
  | { status: "opening" }
  /** `reason` is PDF.js's own text ("Invalid PDF structure."). */
  | { status: "failed"; reason: string }
  /** `firstPage` is page 1's size, the estimate of every page not measured. */
  | { status: "open"; pdf: PDFDocumentProxy; texts: PageTextCache; firstPage: PageSize };

export interface PdfDocumentState {
  opening: PdfOpening;
  outline: OutlineEntry[];
  /** Tell when a page of the column has been drawn: the background work starts. */
  pageDrawn: () => void;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Opens `doc`; `onPageSizes` gets every page's size once all are read. */
export function usePdfDocument(doc: Pick<Document, "id" | "filePath">, onPageSizes: (sizes: PageSize[]) => void): PdfDocumentState {
  const queryClient = useQueryClient();
  const [opening, setOpening] = useState<PdfOpening>({ status: "opening" });
  const [outline, setOutline] = useState<OutlineEntry[]>([]);
  const drawn = useRef<(() => void) | null>(null);
  const sizesTo = useRef(onPageSizes);
  sizesTo.current = onPageSizes;

  useEffect(() => {
    let task: PDFDocumentLoadingTask | null = null;
    const controller = new AbortController();
    const { signal } = controller;
    const firstDrawn = new Promise<void>((resolve) => (drawn.current = resolve));
    const kept = keptPageTexts.open(doc.filePath);
    setOpening({ status: "opening" });
    setOutline([]);

    const open = async (): Promise<void> => {
      const loading = await openReaderPdf(doc.filePath);
      if (signal.aborted) {
        void loading.destroy();
        return;
      }
      task = loading;
      let pdf: PDFDocumentProxy;
      let firstPage: PageSize;
      try {
        pdf = await task.promise;
        const viewport = (await pdf.getPage(1)).getViewport({ scale: 1 });
        firstPage = { width: viewport.width, height: viewport.height };
      } catch (error) {
        if (signal.aborted) return;
        setOpening({ status: "failed", reason: openFailureReason(error) });
        notifyCouldNot("open document", error);
        return;
      }
      if (signal.aborted) return;
      const texts = new PageTextCache(pdf, kept.texts);
      setOpening({ status: "open", pdf, texts, firstPage });

      await Promise.race([firstDrawn, sleep(FIRST_DRAW_WAIT_MS)]);
      if (signal.aborted) return;
      void readPageSizes(pdf, signal).then(
        (sizes) => sizes && sizesTo.current(sizes),
        () => {},
      );
      const outlineRead = readOutline(pdf).catch(() => [] as OutlineEntry[]);
      void outlineRead.then((entries) => {
        if (signal.aborted) return;
        setOutline(entries);
        writeCommand(queryClient, "set_document_chapters", {
          documentId: doc.id,
          chapters: chapterInputs(chooseChapters(entries, pdf.numPages)),
          unitCount: pdf.numPages,
        }).catch((error: unknown) => console.error("Could not record chapters", error));
      });
      await indexUnlessIndexed(queryClient, doc.id, () => pdfPageTexts(pdf, texts, signal, outlineRead), signal);
    };
    void open();
    return () => {
      controller.abort();
      drawn.current = null;
      kept.release();
      void task?.destroy();
    };
  }, [doc.id, doc.filePath, queryClient]);

  const pageDrawn = useCallback(() => drawn.current?.(), []);
  return { opening, outline, pageDrawn };
}
