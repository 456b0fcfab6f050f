import { describe, expect, it } from "vitest";
import { makeCard } from "../ipc/testing/make_card";
import type { Card } from "../ipc/records";
import { excerptLocation, excerptSections, readingOrder } from "./excerpt_order";

const pdf = (page: number) => JSON.stringify({ kind: "pdf", page, rects: [] });
const epub = (label?: string) => JSON.stringify({ kind: "epub", cfi: "epubcfi(/6/2)", ...(label ? { label } : {}) });
const ids = (cards: readonly Card[]) => cards.map((card) => card.id);

describe("reading order", () => {
  it("PDF pages first, whatever the creation times; then the rest in creation order", () => {
    const cards = [
      makeCard("note", { createdAt: 1 }),
      makeCard("p10", { anchor: pdf(10), createdAt: 2 }),
      makeCard("epub", { anchor: epub("Ch 1"), createdAt: 3 }),
      makeCard("p3-late", { anchor: pdf(3), createdAt: 9 }),
      makeCard("p3-early", { anchor: pdf(3), createdAt: 4 }),
      makeCard("broken", { anchor: "{not json", createdAt: 0 }),
    ];
    expect(ids(readingOrder(cards))).toEqual(["p3-early", "p3-late", "p10", "broken", "note", "epub"]);
  });

  it.each([
    [pdf(12), "p.12"],
    [epub("Chapter Two"), "Chapter Two"],
    [epub(), "EPUB"],
    ["{not json", "note"],
    [null, "note"],
  ])("location of %s is %s", (anchor, expected) => {
    expect(excerptLocation(makeCard("c", { anchor }))).toBe(expected);
  });
});

describe("sections", () => {
  const documents = [
    { id: "d1", title: "First book" },
    { id: "d2", title: "Second book" },
  ];
  const cards = [
    makeCard("gone", { documentId: "d9", createdAt: 1 }),
    makeCard("loose", { createdAt: 2 }),
    makeCard("b2", { documentId: "d2", anchor: pdf(1), createdAt: 3 }),
    makeCard("b1", { documentId: "d1", anchor: pdf(5), createdAt: 4 }),
  ];

  it("one document, or none given, makes no section heads", () => {
    expect(excerptSections(cards, [documents[0]!]).map((s) => s.title)).toEqual([""]);
    expect(excerptSections(cards).map((s) => ids(s.cards))).toEqual([["b2", "b1", "gone", "loose"]]);
  });

  it("documents in the notebook's order, then sources no longer on the shelf, then notes", () => {
    expect(excerptSections(cards, documents).map((s) => [s.title, ids(s.cards)])).toEqual([
      ["First book", ["b1"]],
      ["Second book", ["b2"]],
      ["Source not on this shelf", ["gone"]],
      ["Notes", ["loose"]],
    ]);
  });

  it("leaves out sections that would be empty", () => {
    expect(excerptSections([cards[3]!], documents).map((s) => s.title)).toEqual(["First book"]);
    expect(excerptSections([], documents)).toEqual([]);
  });
});
