// What the PDF reader and the indexer read from an open PDF.js document:
// its outline, the text of its pages (each extracted once and cached), and
// the size of each page.
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import type { OutlineEntry } from "./chapters";
import { KeptPageTexts } from "./kept_page_texts";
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

/** Outline destinations asked for at once: one at a time, each of a book's
 * thousands of entries would wait for the worker's answer to the one
 * before; all at once, the asking alone blocks the page for a second. */
const DESTINATIONS_IN_FLIGHT = 32;

/** The outline depth first. An item whose destination cannot be resolved is
 * left out, its children are still walked, one level deeper. */
export async function readOutline(pdf: PDFDocumentProxy): Promise<OutlineEntry[]> {
  const roots = ((await pdf.getOutline()) ?? []) as OutlineNode[];
  const flat: { node: OutlineNode; depth: number }[] = [];
  const walk = (nodes: OutlineNode[], depth: number): void => {
    for (const node of nodes) {
      flat.push({ node, depth });
      walk(node.items ?? [], depth + 1);
    }
  };
  walk(roots, 0);
  const pages = new Array<number | null>(flat.length);
  let next = 0;
  const lane = async (): Promise<void> => {
    while (next < flat.length) {
      const i = next++;
      pages[i] = await destinationPage(pdf, flat[i]!.node.dest);
    }
  };
  await Promise.all(Array.from({ length: Math.min(DESTINATIONS_IN_FLIGHT, flat.length) }, lane));
  const entries: OutlineEntry[] = [];
  flat.forEach(({ node, depth }, i) => {
    const page = pages[i]!;
    if (page !== null) entries.push({ label: node.title, page, depth });
  });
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

/** Pages whose text is asked for at once while reading a whole book. */
const PAGES_IN_FLIGHT = 4;
/** The longest stretch of work on the page's thread between two yields. */
const SLICE_MS = 8;

/** Page texts of one open document, each extracted once: `kept` holds the
 * ones read (also by an earlier opening of the same file), and a page being
 * read is asked for only once, whoever asks. A page's resources in the
 * page's thread are released once its text is read (a page on show keeps
 * drawing: PDF.js waits for its rendering to end), so reading a whole book
 * does not hold every page it went through. */
export class PageTextCache {
  private readonly reading = new Map<number, Promise<string>>();

  constructor(
    private readonly pdf: PDFDocumentProxy,
    private readonly kept: KeptPageTexts = new KeptPageTexts(),
  ) {}

  text(page: number): Promise<string> {
    const known = this.kept.get(page);
    if (known !== undefined) return Promise.resolve(known);
    let text = this.reading.get(page);
    if (!text) {
      text = this.pdf.getPage(page).then(async (proxy) => {
        const extracted = await extractPageText(proxy);
        proxy.cleanup();
        this.kept.set(page, extracted);
        return extracted;
      });
      this.reading.set(page, text);
      const done = () => this.reading.delete(page);
      text.then(done, done);
    }
    return text;
  }

  /** Every page's text in order, a few pages in flight at once so the
   * worker never waits for the page's thread between two of them; yields to
   * the event loop every few milliseconds of work here, and stops when
   * `signal` aborts. */
  async all(signal?: AbortSignal): Promise<string[]> {
    const count = this.pdf.numPages;
    const texts = new Array<string>(count);
    let next = 1;
    let sliceStart = performance.now();
    const lane = async (): Promise<void> => {
      while (next <= count) {
        if (signal?.aborted) throw new DOMException("aborted", "AbortError");
        const page = next++;
        texts[page - 1] = await this.text(page);
        if (performance.now() - sliceStart > SLICE_MS) {
          await new Promise((resolve) => setTimeout(resolve, 0));
          sliceStart = performance.now();
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(PAGES_IN_FLIGHT, count) }, lane));
    if (signal?.aborted) throw new DOMException("aborted", "AbortError");
    return texts;
  }
}

/** Page sizes at scale 1 without rotation of the user (the page's own
 * rotation applied), by page index. Read in batches that yield between
 * them; null when `signal` aborted first. */
export async function readPageSizes(pdf: PDFDocumentProxy, signal: AbortSignal, batch = 50): Promise<PageSize[] | null> {
  const sizes: PageSize[] = [];
  for (let start = 1; start <= pdf.numPages; start += batch) {
    if (signal.aborted) return null;
    const end = Math.min(pdf.numPages, start + batch - 1);
    const pages = await Promise.all(Array.from({ length: end - start + 1 }, (_, i) => pdf.getPage(start + i)));
    for (const page of pages) {
      const viewport = page.getViewport({ scale: 1 });
      sizes.push({ width: viewport.width, height: viewport.height });
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return signal.aborted ? null : sizes;
}
