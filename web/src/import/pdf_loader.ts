// Opening a stored PDF with PDF.js, entirely from the page's own files.
//
// The worker, the character maps (CMaps), the standard fonts and the
// decoders' WebAssembly modules are all bundled with the page: nothing is
// fetched from the network. The bundler gives the bundled files hashed names,
// so PDF.js cannot find them under a base address; the data factory below
// answers its requests by file name from the bundle's own table instead.
//
// Import this module lazily: PDF.js is large, and only the import's
// background work and the readers need it.
import { GlobalWorkerOptions, PDFWorker, getDocument, type PDFDocumentLoadingTask, type PDFDocumentProxy } from "pdfjs-dist";
import { convertFileSrc } from "../ipc";
import { PDF_WORKER_URL, warmPdfWorker } from "./pdf_prefetch";

GlobalWorkerOptions.workerSrc = PDF_WORKER_URL;

type UrlTable = Record<string, string>;

// The bundler reads these calls literally: the options cannot be shared.
const CMAPS: UrlTable = byFileName(
  import.meta.glob<string>("../../node_modules/pdfjs-dist/cmaps/*.bcmap", { query: "?url", import: "default", eager: true }),
);
const STANDARD_FONTS: UrlTable = byFileName(
  import.meta.glob<string>("../../node_modules/pdfjs-dist/standard_fonts/*.{pfb,ttf}", {
    query: "?url",
    import: "default",
    eager: true,
  }),
);
const WASM: UrlTable = byFileName(
  // The script engine for documents' own JavaScript is left out: scripting is off.
  import.meta.glob<string>(["../../node_modules/pdfjs-dist/wasm/*.wasm", "!**/quickjs-eval.wasm"], {
    query: "?url",
    import: "default",
    eager: true,
  }),
);

function byFileName(modules: Record<string, string>): UrlTable {
  const table: UrlTable = {};
  for (const [path, url] of Object.entries(modules)) table[path.slice(path.lastIndexOf("/") + 1)] = url;
  return table;
}

const TABLES: Record<string, UrlTable> = { cMapUrl: CMAPS, standardFontDataUrl: STANDARD_FONTS, wasmUrl: WASM };

/** Answers PDF.js's requests for its built-in data from the bundle. PDF.js
 * constructs it with the base addresses, which are not used. */
class BundledDataFactory {
  async fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    const url = TABLES[kind]?.[filename];
    if (!url) throw new Error(`PDF.js asked for ${kind} data that is not bundled: ${filename}`);
    const response = await fetch(url);
    if (!response.ok) throw new Error(`could not load ${filename}: HTTP ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
  }
}

let readerWorker: PDFWorker | null = null;

/** The long-lived worker of the readers (started early by the route, see
 * pdf_prefetch.ts), or null to let PDF.js make one for the document. A
 * document's task does not end a worker it was handed, so one reader after
 * another finds it warm. */
function sharedReaderWorker(): PDFWorker | null {
  if (readerWorker && !readerWorker.destroyed) return readerWorker;
  const port = warmPdfWorker();
  readerWorker = port ? PDFWorker.create({ port, name: "reader" }) : null;
  return readerWorker;
}

export interface LoadOptions {
  /** The file's bytes when already fetched; PDF.js takes them over. */
  data?: ArrayBuffer | null;
  /** Opens it in the readers' shared worker rather than one of its own. */
  readerWorker?: boolean;
}

/** Starts loading the PDF stored at `filePath` (a path in the data folders).
 * The document's own scripts never run: this PDF.js has no scripting unless
 * a viewer wires it up, and it builds no code at run time (there is no
 * eval-based path to switch off). XFA forms are not rendered. The caller
 * owns the task and must destroy it when done. */
export function loadStoredPdf(filePath: string, { data = null, readerWorker = false }: LoadOptions = {}): PDFDocumentLoadingTask {
  const worker = readerWorker ? sharedReaderWorker() : null;
  return getDocument({
    ...(data ? { data: new Uint8Array(data) } : { url: convertFileSrc(filePath) }),
    ...(worker ? { worker } : {}),
    useWorkerFetch: false,
    BinaryDataFactory: BundledDataFactory,
    cMapPacked: true,
    enableXfa: false,
  });
}

/** Opens the PDF stored at `filePath`. The caller must destroy its
 * `loadingTask` when done with it; a failure rejects with PDF.js's error. */
export function openStoredPdf(filePath: string): Promise<PDFDocumentProxy> {
  const task = loadStoredPdf(filePath);
  return task.promise.catch(async (error: unknown) => {
    await task.destroy();
    throw error;
  });
}
