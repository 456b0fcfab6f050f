import { describe, expect, it } from "vitest";
import { PAGES_AHEAD, findInDocument, findInPage } from "./pdf_find";

describe("find in a PDF", () => {
  it("finds every occurrence ignoring case, with context", () => {
    const text = "x".repeat(60) + " Green grass, green tea";
    const results = findInPage(text, 3, "GREEN", 500);
    expect(results.map((r) => [r.id, r.label, r.match])).toEqual([
      ["3:61", "p.3", "Green"],
      ["3:74", "p.3", "green"],
    ]);
    expect(results[0]!.pre.startsWith("…")).toBe(true);
    expect(results[0]!.pre.length).toBe(51);
    expect(results[1]!.post).toBe(" tea");
  });

  it("places a match after a letter whose lower case is longer (İ) on the text's own characters", () => {
    const text = "İstanbul, Ankara. The river Aras; İzmir and the river";
    const results = findInPage(text, 2, "river", 500);
    expect(results.map((r) => [r.id, r.match, r.post.slice(0, 6)])).toEqual([
      ["2:22", "river", " Aras;"],
      ["2:48", "river", ""],
    ]);
    expect(text.slice(results[0]!.offset, results[0]!.offset + 5)).toBe("river");
  });

  it("stops at 500 results and when aborted", async () => {
    const page = async () => "ab ".repeat(300);
    const all = await findInDocument(3, page, "ab", new AbortController().signal);
    expect(all).toHaveLength(500);
    const controller = new AbortController();
    controller.abort();
    await expect(findInDocument(3, page, "ab", controller.signal)).rejects.toThrow("aborted");
  });
});

/** Page texts that answer only when the test says so, recording what was
 * asked for and when. */
function heldPages(texts: (page: number) => string) {
  const waiting = new Map<number, () => void>();
  const asked: number[] = [];
  const pageText = (page: number) =>
    new Promise<string>((resolve) => {
      asked.push(page);
      waiting.set(page, () => resolve(texts(page)));
    });
  const answer = async (...pages: number[]) => {
    for (const page of pages) {
      waiting.get(page)?.();
      waiting.delete(page);
    }
    // Past the search's yields to the event loop too.
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { pageText, asked, answer };
}

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe("find over a whole PDF", () => {
  it("keeps page order when later pages answer first, asking only a few pages ahead", async () => {
    const held = heldPages((page) => `page ${page} word`);
    const search = findInDocument(12, held.pageText, "word", new AbortController().signal);
    await settle();
    expect(held.asked).toEqual(Array.from({ length: 1 + PAGES_AHEAD }, (_, i) => i + 1));
    await held.answer(5, 4, 3, 2);
    expect(held.asked).toHaveLength(1 + PAGES_AHEAD);
    await held.answer(1);
    for (let page = 6; page <= 12; page++) await held.answer(page);
    expect((await search).map((r) => r.page)).toEqual(Array.from({ length: 12 }, (_, i) => i + 1));
    expect(held.asked).toEqual(Array.from({ length: 12 }, (_, i) => i + 1));
  });

  it.each([
    // Matches on pages 2, 3 and 9 of 10, each page searched 40 ms after the
    // one before: the first match at once, then at most every 100 ms.
    { name: "the first match at once, later ones gathered", step: 40, pages: [2, 3, 9], shown: [[2], [2, 3], [2, 3, 9]] },
    // No match until page 9: after 100 ms an empty list says there is none yet.
    { name: "an empty list when a while passes without a match", step: 40, pages: [9], shown: [[], [9]] },
    { name: "only the first match before the answer when the search is quick", step: 0, pages: [3, 4], shown: [[3]] },
  ])("shows what it found while it goes on: $name", async ({ step, pages, shown }) => {
    let clock = 0;
    const held = heldPages((page) => (pages.includes(page) ? "a needle here" : "nothing"));
    const found: number[][] = [];
    const search = findInDocument(10, held.pageText, "needle", new AbortController().signal, (soFar) => found.push(soFar.map((r) => r.page)), () => clock);
    for (let page = 1; page <= 10; page++) {
      clock = page * step;
      await held.answer(page);
    }
    expect((await search).map((r) => r.page)).toEqual(pages);
    expect(found).toEqual(shown);
  });

  it("stops at once when aborted, asks for no page after that, and reports nothing more", async () => {
    const held = heldPages(() => "needle");
    const controller = new AbortController();
    const found: number[] = [];
    const search = findInDocument(50, held.pageText, "needle", controller.signal, (soFar) => found.push(soFar.length), () => 0);
    await held.answer(1, 2);
    expect(found).toEqual([1]);
    // Page 3 never answers: the abort alone ends the search.
    controller.abort();
    await expect(search).rejects.toThrow("aborted");
    const asked = held.asked.length;
    await held.answer(3, 4);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(held.asked).toHaveLength(asked);
    expect(found).toEqual([1]);
  });

  it("lets other work in between while it searches texts already read", async () => {
    let ticked = false;
    setTimeout(() => (ticked = true), 0);
    let clock = 0;
    const tickedAt: boolean[] = [];
    const pageText = (page: number) => {
      if (page === 100) tickedAt.push(ticked);
      return Promise.resolve("one needle in the page");
    };
    // Every look at the clock finds 3 ms gone: searching a page takes 3 ms.
    await findInDocument(100, pageText, "needle", new AbortController().signal, undefined, () => (clock += 3));
    expect(tickedAt).toEqual([true]);
  });

  it("places matches after İ on the page's own characters", async () => {
    const texts = ["no match", "İstanbul, Ankara. The river Aras; İzmir and the river"];
    const results = await findInDocument(2, async (page) => texts[page - 1]!, "RIVER", new AbortController().signal);
    expect(results.map((r) => [r.id, texts[r.page - 1]!.slice(r.offset, r.offset + r.match.length)])).toEqual([
      ["2:22", "river"],
      ["2:48", "river"],
    ]);
  });

  it("fails with the page that could not be read", async () => {
    const pageText = async (page: number) => {
      if (page === 3) throw new Error("bad page");
      return "needle";
    };
    await expect(findInDocument(6, pageText, "needle", new AbortController().signal)).rejects.toThrow("bad page");
  });
});
