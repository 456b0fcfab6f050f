// What the library takes from an opened PDF: the Title and Author of its
// document information, its page count, and a cover rendered from page 1.
import type { PDFDocumentProxy } from "pdfjs-dist";

/** The cover's width in CSS pixels; the height follows the page. */
export const COVER_WIDTH = 360;

export interface PdfFacts {
  /** The information's Title, trimmed; absent when missing or blank. */
  title?: string;
  /** The information's Author, trimmed; absent when missing or blank. */
  author?: string;
  pageCount: number;
}

function nonBlank(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const trimmed = value.trim();
  return trimmed === "" ? undefined : trimmed;
}

export async function readPdfFacts(pdf: PDFDocumentProxy): Promise<PdfFacts> {
  const { info } = await pdf.getMetadata();
  const fields = (typeof info === "object" && info !== null ? info : {}) as Record<string, unknown>;
  const facts: PdfFacts = { pageCount: pdf.numPages };
  const title = nonBlank(fields.Title);
  const author = nonBlank(fields.Author);
  if (title !== undefined) facts.title = title;
  if (author !== undefined) facts.author = author;
  return facts;
}

function canvasPng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
}

/** Page 1 rendered 360 pixels wide, as PNG bytes; null when the canvas has
 * no 2D context or yields no image. */
export async function renderCover(pdf: PDFDocumentProxy): Promise<Uint8Array | null> {
  const page = await pdf.getPage(1);
  try {
    const natural = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: COVER_WIDTH / natural.width });
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    if (!canvas.getContext("2d")) return null;
    await page.render({ canvas, viewport }).promise;
    const blob = await canvasPng(canvas);
    if (!blob || blob.size === 0) return null;
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    page.cleanup();
  }
}
