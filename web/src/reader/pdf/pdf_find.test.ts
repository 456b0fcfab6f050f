import { describe, expect, it } from "vitest";
import { findInDocument, findInPage } from "./pdf_find";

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
