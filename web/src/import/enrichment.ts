// The background work after an import: each document that came in gets its
// file-name title cleaned and, for a PDF, the title, author, page count and
// cover read from the file, stored with `update_document_meta` and
// `save_document_cover`. EPUBs get their count and cover when first opened.
//
// Duplicates are enriched too when they still lack what an import would have
// given them: a batch that failed part-way leaves its first documents
// un-enriched, and its Retry answers them as duplicates. For such a document
// only what is provably the import's own work is replaced — a title still
// equal to the file name it was imported from, authors still empty — so a
// title or author the user has set is never overwritten.
//
// The work never shows a notice: a failure is written to the console and the
// next document follows.
import { commands, type Document, type ImportResult } from "../ipc";
import { cleanDocumentTitle } from "./clean_title";

export interface EnrichmentTarget {
  document: Document;
  /** The document was already in the library before this import. */
  duplicate: boolean;
  /** The title the import gave it: the file stem of the imported path. */
  importedTitle: string;
}

/** What enrichment needs of an opened PDF. */
export interface OpenedPdf {
  title?: string;
  author?: string;
  pageCount: number;
  cover(): Promise<Uint8Array | null>;
  close(): Promise<void>;
}

export type PdfOpener = (filePath: string) => Promise<OpenedPdf>;

/** The last path component without its final extension, as the backend
 * names a new document. */
export function fileStem(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

const isBlank = (text: string | null) => (text ?? "").trim() === "";

function lacksFileFacts(document: Document): boolean {
  return document.kind === "pdf" && (document.pageCount === null || document.coverPath === null);
}

/** The documents of an import that enrichment should visit, each once: every
 * new one, and each duplicate that still lacks its file facts or still
 * carries its file-name title. `results` are in the order of `paths`; the
 * targets come last path first, the order in which the library lists a
 * batch (newest import first), so that after a drop of hundreds of files the
 * covers fill the shelf from its top rather than from its far end. */
export function enrichmentTargets(paths: readonly string[], results: readonly ImportResult[]): EnrichmentTarget[] {
  const seen = new Set<string>();
  const targets: EnrichmentTarget[] = [];
  results.forEach((result, index) => {
    const { document, duplicate } = result;
    if (seen.has(document.id)) return;
    seen.add(document.id);
    const importedTitle = fileStem(paths[index] ?? "");
    if (duplicate && !lacksFileFacts(document) && document.title !== importedTitle) return;
    targets.push({ document, duplicate, importedTitle });
  });
  return targets.reverse();
}

async function enrichOne(target: EnrichmentTarget, openPdf: PdfOpener): Promise<void> {
  const { document, duplicate } = target;
  const mayRetitle = !duplicate || document.title === target.importedTitle;
  const mayReauthor = !duplicate || isBlank(document.authors);
  let authors = document.authors;

  // 1. The file-name title, cleaned.
  if (mayRetitle) {
    const cleaned = cleanDocumentTitle(document.title);
    const title = cleaned.title !== document.title ? cleaned.title : undefined;
    const candidate = cleaned.authorCandidate !== undefined && isBlank(authors) ? cleaned.authorCandidate : undefined;
    if (title !== undefined || candidate !== undefined) {
      await commands.update_document_meta({ id: document.id, title, authors: candidate });
      if (candidate !== undefined) authors = candidate;
    }
  }

  // 2. A PDF's own information, page count and cover.
  if (document.kind !== "pdf" || (duplicate && !lacksFileFacts(document))) return;
  const pdf = await openPdf(document.filePath);
  try {
    const infoTitle = pdf.title !== undefined ? cleanDocumentTitle(pdf.title) : undefined;
    await commands.update_document_meta({
      id: document.id,
      title: mayRetitle ? infoTitle?.title : undefined,
      authors: mayReauthor ? (pdf.author ?? infoTitle?.authorCandidate) : undefined,
      pageCount: pdf.pageCount,
    });
    if (duplicate && document.coverPath !== null) return;
    const png = await pdf.cover();
    if (png !== null) await commands.save_document_cover({ id: document.id, png });
  } finally {
    await pdf.close();
  }
}

/** Opens a stored PDF with PDF.js, loaded on first use. */
export const openPdfWithPdfJs: PdfOpener = async (filePath) => {
  const [{ openStoredPdf }, { readPdfFacts, renderCover }] = await Promise.all([
    import("./pdf_loader"),
    import("./pdf_metadata"),
  ]);
  const pdf = await openStoredPdf(filePath);
  try {
    const facts = await readPdfFacts(pdf);
    return { ...facts, cover: () => renderCover(pdf), close: () => pdf.loadingTask.destroy() };
  } catch (error) {
    await pdf.loadingTask.destroy();
    throw error;
  }
};

/** How often, at most, the lists are read again while a batch is enriched.
 * A drop of hundreds of PDFs takes minutes to enrich on a loaded machine: the
 * first cover shows as soon as it is stored and the others come in every few
 * seconds, instead of all at once when the last one is done. */
export const ENRICHMENT_REFRESH_MS = 2000;

/** Enriches the targets one after the other, in import order, refreshing the
 * lists after the first success, then at most every ENRICHMENT_REFRESH_MS,
 * and once at the end, so the library shows the new titles, authors, counts
 * and covers as they come. A failing refresh is written to the console and
 * the work goes on. */
export async function enrichDocuments(
  targets: readonly EnrichmentTarget[],
  refresh: () => Promise<unknown>,
  openPdf: PdfOpener = openPdfWithPdfJs,
  now: () => number = () => performance.now(),
): Promise<void> {
  if (targets.length === 0) return;
  let lastRefresh = -Infinity;
  let unshown = false; // a document was visited since the last refresh
  const show = async () => {
    unshown = false;
    lastRefresh = now();
    try {
      await refresh();
    } catch (error) {
      console.error("refreshing the library failed", error);
    }
  };
  for (const target of targets) {
    unshown = true;
    try {
      await enrichOne(target, openPdf);
    } catch (error) {
      console.error("metadata extraction failed", target.document.id, error);
      continue;
    }
    if (now() - lastRefresh >= ENRICHMENT_REFRESH_MS) await show();
  }
  if (unshown) await show();
}
