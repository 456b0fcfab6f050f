// Find in a PDF: every occurrence of the query in the cached page texts,
// and the text-layer spans that cover one of them.
import { FIND_LIMIT, type FindResult } from "../FindPanel";

export interface PdfFindResult extends FindResult {
  page: number;
  offset: number;
}

const CONTEXT = 50;

/** `text` in lower case, character for character: a letter whose lower case
 * is longer (İ becomes i and a combining dot) stays as it is, so every place
 * found in the lowered text is the same place in the text itself. */
function lowerInPlace(text: string): string {
  const lowered = text.toLowerCase();
  if (lowered.length === text.length) return lowered;
  let out = "";
  for (const ch of text) {
    const lower = ch.toLowerCase();
    out += lower.length === ch.length ? lower : ch;
  }
  return out;
}

/** The occurrences of `query` (ignoring case) in `text`, page `page`. */
export function findInPage(text: string, page: number, query: string, limit: number): PdfFindResult[] {
  const needle = lowerInPlace(query);
  const haystack = lowerInPlace(text);
  const results: PdfFindResult[] = [];
  for (let at = haystack.indexOf(needle); at >= 0 && results.length < limit; at = haystack.indexOf(needle, at + needle.length)) {
    const from = Math.max(0, at - CONTEXT);
    const after = at + needle.length;
    results.push({
      id: `${page}:${at}`,
      label: `p.${page}`,
      pre: (at > CONTEXT ? "…" : "") + text.slice(from, at),
      match: text.slice(at, after),
      post: text.slice(after, after + CONTEXT) + (after + CONTEXT < text.length ? "…" : ""),
      page,
      offset: at,
    });
  }
  return results;
}

export async function findInDocument(
  pageCount: number,
  pageText: (page: number) => Promise<string>,
  query: string,
  signal: AbortSignal,
): Promise<PdfFindResult[]> {
  const results: PdfFindResult[] = [];
  for (let page = 1; page <= pageCount && results.length < FIND_LIMIT; page++) {
    if (signal.aborted) throw new DOMException("aborted", "AbortError");
    results.push(...findInPage(await pageText(page), page, query, FIND_LIMIT - results.length));
  }
  return results;
}

/** The text spans of a layer in text order (the ones PDF.js made for text
 * items with text, one each, so that joined by single spaces they give the
 * page text). */
export function textSpans(layer: HTMLElement): HTMLElement[] {
  return [...layer.querySelectorAll<HTMLElement>("span")].filter((s) => s.children.length === 0 && (s.textContent ?? "").length > 0);
}

/** The spans covering characters [start, end) of the page text, the spans
 * counted with one separator each (as the page text joins them). */
export function spansCovering(layer: HTMLElement, start: number, end: number): HTMLElement[] {
  const covering: HTMLElement[] = [];
  let at = 0;
  for (const span of textSpans(layer)) {
    const length = span.textContent!.length;
    if (at < end && at + length > start) covering.push(span);
    at += length + 1;
  }
  return covering;
}

export function firstSpanContaining(layer: HTMLElement, query: string): HTMLElement | null {
  const needle = query.toLowerCase();
  return textSpans(layer).find((s) => s.textContent!.toLowerCase().includes(needle)) ?? null;
}
