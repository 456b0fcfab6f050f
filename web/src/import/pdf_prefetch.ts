// What the PDF reader needs before its own code has arrived, started as soon
// as the route that shows it is entered: PDF.js's worker (1.2 MB of script to
// fetch and compile) and the document's bytes. Without this each waits for
// the chunk before it (workspace, reader, PDF.js, loader), and the document
// is asked for only once all of them have run.
//
// This module stays tiny and imports no PDF.js code: it is part of the entry
// bundle so the route can call it before any chunk loads.
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import { convertFileSrc } from "../ipc/runtime";

/** A prefetched document not taken by then is dropped: the reader it was
 * for did not open (another view was chosen), and the bytes would only
 * hold memory. */
const PREFETCH_KEPT_MS = 20_000;

let worker: Worker | null | undefined;

/** PDF.js's code and the early opening's, as the build named their chunks. */
const PDF_CODE_CHUNKS = __PDF_CODE_CHUNKS__.split(",").filter((name) => name !== "");

let codePreloaded = false;

/** Has the browser fetch and compile PDF.js's code (440 kB) without running
 * it, so that once the document list shows a PDF its code only has to be
 * evaluated, and an e-book shown instead pays for a fetch and a compile off
 * the page's thread, not for an evaluation. Once per page; nothing outside
 * a built page. */
export function preloadPdfCode(): void {
  if (codePreloaded || typeof document === "undefined") return;
  codePreloaded = true;
  for (const name of PDF_CODE_CHUNKS) {
    const link = document.createElement("link");
    link.rel = "modulepreload";
    // The same request as the bundler's own preloads, so the module map
    // keeps this one for the import that follows.
    link.crossOrigin = "";
    // The page's files are addressed from the root (vite.config.ts).
    link.href = "/" + name;
    document.head.append(link);
  }
}

/** The readers' PDF.js worker, started on first call and kept for the
 * page's life (PDF.js gives each document its own state inside it); null
 * where no worker can be made (tests under Node). */
export function warmPdfWorker(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = typeof Worker === "function" ? new Worker(workerUrl, { type: "module" }) : null;
  } catch {
    worker = null;
  }
  return worker;
}

/** The worker's script address, for PDF.js's own workers (background work
 * that should not queue behind the reader's). */
export const PDF_WORKER_URL: string = workerUrl;

const prefetched = new Map<string, Promise<ArrayBuffer | null>>();

const fetchHere = (url: string): Promise<ArrayBuffer | null> =>
  fetch(url)
    .then((response) => (response.ok ? response.arrayBuffer() : null))
    .catch(() => null);

/** A worker started ahead of the fetch it will make (starting one takes as
 * long as a fetch), dropped when no fetch came for it in time. */
let spareFetcher: Worker | null = null;

function newFetcher(): Worker | null {
  try {
    return typeof Worker === "function" ? new Worker(new URL("./pdf_fetch_worker.ts", import.meta.url), { type: "module" }) : null;
  } catch {
    return null;
  }
}

/** Starts the worker the next prefetch will fetch in, while what to fetch is
 * still being asked for. */
export function warmPdfFetcher(): void {
  if (spareFetcher) return;
  const fetcher = newFetcher();
  spareFetcher = fetcher;
  setTimeout(() => {
    if (spareFetcher !== fetcher) return;
    spareFetcher = null;
    fetcher?.terminate();
  }, PREFETCH_KEPT_MS);
}

/** The bytes at `url`, fetched in a worker of their own: on the page's
 * thread a large body is read only in the gaps between the page's other
 * tasks, which while a screen starts are many and long. Fetched here when no
 * worker can be had or its fetch fails. */
function fetchInWorker(url: string): Promise<ArrayBuffer | null> {
  const fetcher = spareFetcher ?? newFetcher();
  spareFetcher = null;
  if (!fetcher) return fetchHere(url);
  return new Promise<ArrayBuffer | null>((resolve) => {
    const settle = (bytes: ArrayBuffer | null) => {
      fetcher.terminate();
      resolve(bytes ?? fetchHere(url));
    };
    fetcher.onmessage = (message: MessageEvent<ArrayBuffer | null>) => settle(message.data);
    fetcher.onerror = () => settle(null);
    fetcher.postMessage(new URL(url, globalThis.location?.href).href);
  });
}

/** Starts fetching the stored PDF at `filePath` unless that is under way. A
 * failed fetch answers null: the reader then loads the document itself and
 * reports that failure. */
export function prefetchStoredPdf(filePath: string): void {
  if (prefetched.has(filePath) || typeof fetch !== "function") return;
  const bytes = fetchInWorker(convertFileSrc(filePath));
  prefetched.set(filePath, bytes);
  setTimeout(() => {
    if (prefetched.get(filePath) === bytes) prefetched.delete(filePath);
  }, PREFETCH_KEPT_MS);
}

/** The stored PDFs whose bytes are being fetched or are in, not yet taken. */
export function prefetchedPaths(): string[] {
  return [...prefetched.keys()];
}

/** The bytes prefetched for `filePath`, taken once (PDF.js takes ownership
 * of them); null when none were asked for or the fetch failed. */
export async function takePrefetchedPdf(filePath: string): Promise<ArrayBuffer | null> {
  const bytes = prefetched.get(filePath);
  if (!bytes) return null;
  prefetched.delete(filePath);
  return bytes;
}
