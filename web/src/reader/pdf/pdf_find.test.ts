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

  it("stops at 500 results and when aborted", async () => {
    const page = async () => "ab ".repeat(300);
    const all = await findInDocument(3, page, "ab", new AbortController().signal);
    expect(all).toHaveLength(500);
    const controller = new AbortController();
    controller.abort();
    await expect(findInDocument(3, page, "ab", controller.signal)).rejects.toThrow("aborted");
  });
});
