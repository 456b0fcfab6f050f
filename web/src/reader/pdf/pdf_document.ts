// What the PDF reader and the indexer read from an open PDF.js document:
// its outline, the text of its pages (each extracted once and cached), and
// the size of each page.
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import type { OutlineEntry } from "./chapters";
import type { PageSize } from "./page_layout";

interface OutlineNode {
  title: string;
  dest: string | unknown[] | null;
  items: OutlineNode[];
}

async function destinationPage(pdf: PDFDocumentProxy, dest: OutlineNode["dest"]): Promise<number | null> {
  try {
    const explicit = typeof dest === "string" ? await pdf.getDestination(dest) : dest;
    if (!Array.isArray(explicit) || explicit.length === 0) return null;
    const target = explicit[0];
    if (typeof target === "number") return target + 1;
    if (typeof target === "object" && target !== null) return (await pdf.getPageIndex(target as never)) + 1;
    return null;
  } catch {
    return null;
  }
}

/** The outline depth first. An item whose destination cannot be resolved is
 * left out, its children are still walked, one level deeper. */
export async function readOutline(pdf: PDFDocumentProxy): Promise<OutlineEntry[]> {
  const roots = ((await pdf.getOutline()) ?? []) as OutlineNode[];
  const entries: OutlineEntry[] = [];
  const walk = async (nodes: OutlineNode[], depth: number): Promise<void> => {
    for (const node of nodes) {
      const page = await destinationPage(pdf, node.dest);
      if (page !== null) entries.push({ label: node.title, page, depth });
      await walk(node.items ?? [], depth + 1);
    }
  };
  await walk(roots, 0);
  return entries;
}

/** The text of a page: its text items of non-zero length joined by single
 * spaces. */
export async function extractPageText(page: PDFPageProxy): Promise<string> {
  const content = await page.getTextContent();
  const parts: string[] = [];
  for (const item of content.items) if ("str" in item && item.str.length > 0) parts.push(item.str);
  return parts.join(" ");
}

/** Page texts of one open document, each extracted once. */
export class PageTextCache {
  private readonly texts = new Map<number, Promise<string>>();

  constructor(private readonly pdf: PDFDocumentProxy) {}

  text(page: number): Promise<string> {
    let text = this.texts.get(page);
    if (!text) {
      text = this.pdf.getPage(page).then(extractPageText);
      this.texts.set(page, text);
      text.catch(() => this.texts.delete(page));
    }
    return text;
  }

  /** Every page's text in order; yields to the event loop between pages so
   * the page stays responsive, and stops when `signal` aborts. */
  async all(signal?: AbortSignal): Promise<string[]> {
    const texts: string[] = [];
    for (let page = 1; page <= this.pdf.numPages; page++) {
      if (signal?.aborted) throw new DOMException("aborted", "AbortError");
      texts.push(await this.text(page));
      if (page % 8 === 0) await new Promise((resolve) => setTimeout(resolve, 0));
    }
    return texts;
  }
}

/** Page sizes at scale 1 without rotation of the user (the page's own
 * rotation applied), read in batches; `onBatch` gets each batch's sizes by
 * page index. */
export async function readPageSizes(
  pdf: PDFDocumentProxy,
  onBatch: (sizes: Map<number, PageSize>) => void,
  signal: AbortSignal,
  batch = 50,
): Promise<void> {
  for (let start = 1; start <= pdf.numPages && !signal.aborted; start += batch) {
    const end = Math.min(pdf.numPages, start + batch - 1);
    const sizes = new Map<number, PageSize>();
    const pages = await Promise.all(Array.from({ length: end - start + 1 }, (_, i) => pdf.getPage(start + i)));
    for (const page of pages) {
      const viewport = page.getViewport({ scale: 1 });
      sizes.set(page.pageNumber - 1, { width: viewport.width, height: viewport.height });
    }
    if (signal.aborted) return;
    onBatch(sizes);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}
