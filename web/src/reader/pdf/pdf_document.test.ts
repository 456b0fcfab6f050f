import type { PDFDocumentProxy } from "pdfjs-dist";
import { describe, expect, it } from "vitest";
import { findInDocument } from "./pdf_find";
import { KeptPageTexts } from "./kept_page_texts";
import { PageTextCache, readOutline, readPageSizes } from "./pdf_document";

/** Answers after a delay that falls as `n` rises: later requests overtake
 * earlier ones, as a busy worker's answers may. */
const late = <T,>(value: T, n: number) => new Promise<T>((resolve) => setTimeout(() => resolve(value), Math.max(0, 12 - n)));

function fakePdf(pages: number, outline: unknown[] = [], destinations: Record<string, number | null> = {}) {
  const cleaned: number[] = [];
  const read: number[] = [];
  const pdf = {
    numPages: pages,
    getOutline: async () => outline,
    getDestination: (name: string) => late(destinations[name] === null ? null : [{ num: destinations[name] }], destinations[name] ?? 0),
    getPageIndex: async (ref: { num: number }) => ref.num - 1,
    getPage: (n: number) =>
      late(
        {
          pageNumber: n,
          getTextContent: async () => {
            read.push(n);
            return { items: [{ str: `page ${n}` }, { str: "" }, { str: "end" }] };
          },
          getViewport: () => ({ width: 100 + n, height: 200 }),
          cleanup: () => cleaned.push(n),
        },
        n,
      ),
  } as unknown as PDFDocumentProxy;
  return { pdf, cleaned, read };
}

describe("reading an open PDF", () => {
  it("lists the outline depth first, whatever order the destinations are answered in, leaving out what does not resolve", async () => {
    const node = (title: string, dest: string, items: unknown[] = []) => ({ title, dest, items });
    const { pdf } = fakePdf(50, [node("One", "a", [node("Lost", "x", [node("Under lost", "b")]), node("One.two", "c")]), node("Two", "d")], {
      a: 1,
      x: null,
      b: 3,
      c: 7,
      d: 12,
    });
    expect(await readOutline(pdf)).toEqual([
      { label: "One", page: 1, depth: 0 },
      { label: "Under lost", page: 3, depth: 2 },
      { label: "One.two", page: 7, depth: 1 },
      { label: "Two", page: 12, depth: 0 },
    ]);
  });

  it("reads every page's text in page order with several in flight, and lets each page go once read", async () => {
    const { pdf, cleaned } = fakePdf(23);
    const texts = await new PageTextCache(pdf).all();
    expect(texts).toEqual(Array.from({ length: 23 }, (_, i) => `page ${i + 1} end`));
    expect([...cleaned].sort((a, b) => a - b)).toEqual(Array.from({ length: 23 }, (_, i) => i + 1));
  });

  it("stops reading when aborted", async () => {
    const { pdf, cleaned } = fakePdf(400);
    const controller = new AbortController();
    const reading = new PageTextCache(pdf).all(controller.signal);
    setTimeout(() => controller.abort(), 5);
    await expect(reading).rejects.toThrow("aborted");
    expect(cleaned.length).toBeLessThan(400);
  });

  it("reads each page once when a find runs while the book is being indexed", async () => {
    const { pdf, read } = fakePdf(60);
    const texts = new PageTextCache(pdf);
    const [all, found] = await Promise.all([
      texts.all(),
      findInDocument(60, (page) => texts.text(page), "end", new AbortController().signal),
    ]);
    expect(all).toHaveLength(60);
    expect(found).toHaveLength(60);
    expect([...read].sort((a, b) => a - b)).toEqual(Array.from({ length: 60 }, (_, i) => i + 1));
  });

  it("reads no page again for a cache over texts an earlier opening kept", async () => {
    const kept = new KeptPageTexts();
    const first = fakePdf(30);
    await new PageTextCache(first.pdf, kept).all();
    const again = fakePdf(30);
    const texts = new PageTextCache(again.pdf, kept);
    expect(await texts.all()).toEqual(Array.from({ length: 30 }, (_, i) => `page ${i + 1} end`));
    expect(again.read).toEqual([]);
    expect(kept.characters).toBe((await texts.all()).join("").length);
  });

  it("reads a page again after a failed reading", async () => {
    const { pdf } = fakePdf(3);
    let failures = 1;
    const flaky = {
      ...pdf,
      numPages: 3,
      getPage: (n: number) => (n === 2 && failures-- > 0 ? Promise.reject(new Error("worker gone")) : pdf.getPage(n)),
    } as unknown as PDFDocumentProxy;
    const texts = new PageTextCache(flaky);
    await expect(texts.text(2)).rejects.toThrow("worker gone");
    expect(await texts.text(2)).toBe("page 2 end");
  });

  it("gives every page's size in one answer, or none once aborted", async () => {
    const { pdf } = fakePdf(120);
    const sizes = await readPageSizes(pdf, new AbortController().signal, 50);
    expect(sizes).toHaveLength(120);
    expect(sizes![0]).toEqual({ width: 101, height: 200 });
    expect(sizes![119]).toEqual({ width: 220, height: 200 });
    const controller = new AbortController();
    controller.abort();
    expect(await readPageSizes(pdf, controller.signal)).toBeNull();
  });
});
