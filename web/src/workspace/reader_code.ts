// The readers' code, loaded once and remembered. The reader slot draws a
// reader whose code is already in straight away: through `React.lazy` it
// would suspend for at least one turn even then, and React shows content
// that resolves after a fallback only some hundreds of milliseconds after
// that fallback appeared, which on opening a book falls between the route's
// start and the first page.
import type { ComponentType } from "react";
import { loadedOnce } from "../lib/loaded_once";
import type { ReaderProps } from "../reader/reader_contract";

type Reader = ComponentType<ReaderProps>;

const pdfReader = loadedOnce<Reader>(() => import("../reader/pdf/PdfReader").then((m) => m.PdfReader));
const epubReader = loadedOnce<Reader>(() => import("../reader/epub/EpubReader").then((m) => m.EpubReader));

/** Loads the PDF reader's code; it is remembered once in. */
export const loadPdfReader = (): Promise<Reader> => pdfReader.load();

/** Loads the e-book reader's code; it is remembered once in. */
export const loadEpubReader = (): Promise<Reader> => epubReader.load();

/** The reader for documents of `kind` when its code is in, else null. */
export function loadedReader(kind: string): Reader | null {
  return kind === "epub" ? epubReader.current() : pdfReader.current();
}
