import { describe, expect, it } from "vitest";
import type { CardSearchHit, ContentSearchHit } from "../ipc";
import { cardResults, contentResults, tabLabel } from "./search_results";

const page = (documentId: string, n: number): ContentSearchHit => ({ documentId, title: `T${documentId}`, page: n, snippet: "" });

describe("content results", () => {
  it("51 hits show 50 and say there are more", () => {
    const hits = Array.from({ length: 51 }, (_, i) => page("d1", i + 1));
    const r = contentResults(hits);
    expect(r.shown).toBe(50);
    expect(r.more).toBe(true);
    expect(tabLabel("In documents", r)).toBe("In documents (50+)");
  });

  it("groups by document in the order of first appearance", () => {
    const r = contentResults([page("b", 1), page("a", 4), page("b", 7)]);
    expect(r.groups.map((g) => [g.documentId, g.title, g.hits.map((h) => h.page)])).toEqual([["b", "Tb", [1, 7]], ["a", "Ta", [4]]]);
    expect(tabLabel("In documents", r)).toBe("In documents (3)");
  });

  it("a document filter keeps that document's hits among the best 50 of the library", () => {
    const hits = [...Array.from({ length: 50 }, (_, i) => page(i % 2 ? "a" : "b", i)), page("a", 999)];
    const r = contentResults(hits, "a");
    expect(r.shown).toBe(25);
    expect(r.groups[0]!.hits.some((h) => h.page === 999)).toBe(false);
  });
});

describe("card results", () => {
  const hit = (id: string, notebookId: string) => ({ card: { id, notebookId }, snippet: "" }) as CardSearchHit;
  it("keeps 30, then the chosen notebook's", () => {
    const hits = Array.from({ length: 31 }, (_, i) => hit(`c${i}`, i < 5 ? "n1" : "n2"));
    expect(cardResults(hits)).toMatchObject({ more: true });
    expect(cardResults(hits).hits).toHaveLength(30);
    expect(cardResults(hits, "n1").hits.map((h) => h.card.id)).toEqual(["c0", "c1", "c2", "c3", "c4"]);
    expect(tabLabel("Excerpts & notes", null)).toBe("Excerpts & notes");
  });
});
