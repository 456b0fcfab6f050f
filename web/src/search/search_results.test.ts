import { describe, expect, it } from "vitest";
import type { CardSearchHit, ContentSearchHit } from "../ipc";
import { cardResults, contentResults, firstHits, tabLabel } from "./search_results";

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

describe("the first hits of a list", () => {
  const r = contentResults([page("a", 1), page("a", 2), page("b", 3), page("a", 4), page("c", 5)]);
  it.each([
    [0, []],
    [1, [["a", [1]]]],
    [3, [["a", [1, 2, 4]]]],
    [4, [["a", [1, 2, 4]], ["b", [3]]]],
    [9, [["a", [1, 2, 4]], ["b", [3]], ["c", [5]]]],
  ])("%i hits drawn", (count, expected) => {
    const drawn = firstHits(r, count);
    expect(drawn.map((d) => [d.group.documentId, d.hits.map((h) => h.page)])).toEqual(expected);
    // A group cut short still knows all of its hits (its heading counts them).
    expect(drawn.every((d) => d.group === r.groups.find((g) => g.documentId === d.group.documentId))).toBe(true);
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
