// The readers' code, loaded once and remembered: the route starts loading
// it while the workspace's own code and lists are still on their way, and
// the reader slot draws a reader whose code is in straight away.
import type { ComponentType } from "react";
import { loadedOnce } from "../lib/loaded_once";
import type { ReaderProps } from "../reader/reader_contract";

type Reader = ComponentType<ReaderProps>;

export const pdfReaderCode = loadedOnce<Reader>(() => import("../reader/pdf/PdfReader").then((m) => m.PdfReader));
export const epubReaderCode = loadedOnce<Reader>(() => import("../reader/epub/EpubReader").then((m) => m.EpubReader));

/** Loads the PDF reader's code; it is remembered once in. */
export const loadPdfReader = (): Promise<Reader> => pdfReaderCode.load();

/** Loads the e-book reader's code; it is remembered once in. */
export const loadEpubReader = (): Promise<Reader> => epubReaderCode.load();
