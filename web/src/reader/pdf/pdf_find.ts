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

/** Pages whose text is asked for ahead of the one being searched, so that
 * PDF.js's worker reads the next while this one is searched. */
export const PAGES_AHEAD = 4;
/** The longest stretch of searching on the page's thread between two yields
 * (texts already read come without a wait, so a search over them would
 * otherwise run in one task). */
const SLICE_MS = 8;
/** How often the results found so far are shown while the search goes on;
 * the first ones are shown as soon as they are found. */
export const SHOW_EVERY_MS = 100;

const abortError = () => new DOMException("aborted", "AbortError");

/** `promise`, or an AbortError as soon as `signal` aborts. */
function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) return Promise.reject(abortError());
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortError());
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(error);
      },
    );
  });
}

/** Every occurrence of `query` in the document, page by page in page order,
 * at most FIND_LIMIT. A few pages' texts are asked for ahead. While it goes
 * on, `onFound` gets the results found so far: the first as soon as they
 * are found, then at most every SHOW_EVERY_MS, and once with none found
 * when that long has passed without a match (so an earlier query's list
 * does not stand for this one's). Rejects with an AbortError at once when
 * `signal` aborts; no page is asked for after that. */
export async function findInDocument(
  pageCount: number,
  pageText: (page: number) => Promise<string>,
  query: string,
  signal: AbortSignal,
  onFound?: (found: PdfFindResult[]) => void,
  now: () => number = () => performance.now(),
): Promise<PdfFindResult[]> {
  const results: PdfFindResult[] = [];
  const asked = new Map<number, Promise<string>>();
  let lastAsked = 0;
  let shown: number | null = null;
  let shownAt = now();
  let busy = 0;
  for (let page = 1; page <= pageCount && results.length < FIND_LIMIT; page++) {
    if (signal.aborted) throw abortError();
    while (lastAsked < Math.min(pageCount, page + PAGES_AHEAD)) {
      const ahead = pageText(++lastAsked);
      // A page asked for ahead and then not searched (aborted, or the limit
      // reached) fails unseen.
      ahead.catch(() => {});
      asked.set(lastAsked, ahead);
    }
    const text = await untilAborted(asked.get(page)!, signal);
    asked.delete(page);
    const started = now();
    results.push(...findInPage(text, page, query, FIND_LIMIT - results.length));
    const at = now();
    busy += at - started;
    const first = results.length > 0 && !shown;
    const due = results.length !== shown && at - shownAt >= SHOW_EVERY_MS;
    if (onFound && (first || due)) {
      onFound(results.slice());
      shown = results.length;
      shownAt = at;
    }
    if (busy > SLICE_MS) {
      await untilAborted(new Promise((resolve) => setTimeout(resolve, 0)), signal);
      busy = 0;
    }
  }
  if (signal.aborted) throw abortError();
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
