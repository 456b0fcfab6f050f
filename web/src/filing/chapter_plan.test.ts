import { describe, expect, it } from "vitest";
import { makeCard } from "../ipc/testing/make_card";
import type { Card, DocumentSection, SourceIndexState } from "../ipc/records";
import { chapterOf, planFiling, planSummary, problemText, type FilingInput, type FilingPlan } from "./chapter_plan";

const pdf = (page: number) => JSON.stringify({ kind: "pdf", page, rects: [] });
const epub = (label: string) => JSON.stringify({ kind: "epub", cfi: "x", label });
const section = (ord: number, heading: string, pageStart: number): DocumentSection => ({ ord, heading, pageStart, pageEnd: pageStart + 9, chunks: 1 });
const CHAPTERS = [section(0, "Intro", 1), section(1, "Heuristics", 5), section(2, "Biases", 12)];
const indexed = (documentId: string, chunks = 3): SourceIndexState => ({ documentId, title: "State " + documentId, contentIndexedAt: 1, chunks, embedded: 0, models: [] });

function input(cards: Card[], fields: Partial<FilingInput> = {}): FilingInput {
  return {
    scope: cards,
    cards,
    chapters: new Map([["d1", CHAPTERS]]),
    indexStates: [indexed("d1")],
    documentTitles: new Map([["d1", "Thinking"], ["d2", "Other"]]),
    ...fields,
  };
}
const plan = (result: ReturnType<typeof planFiling>) => {
  if ("stop" in result) throw new Error(result.stop);
  return result;
};
const bucketShape = (p: FilingPlan) => p.buckets.map((b) => [b.heading, b.cards.map((c) => c.id), b.destination?.id ?? null]);

describe("chapter of an excerpt", () => {
  it.each([
    ["on a chapter's first page", pdf(5), "Heuristics"],
    ["inside a chapter", pdf(11), "Heuristics"],
    ["in the last chapter", pdf(400), "Biases"],
    ["e-book label, spacing and case aside", epub("  heuristics "), "Heuristics"],
    ["e-book label matching nothing", epub("Appendix"), null],
    ["no anchor", null, null],
  ])("%s", (_name, anchor, heading) => {
    expect(chapterOf(makeCard("c", { anchor }), CHAPTERS)?.heading ?? null).toBe(heading);
  });

  it("a page before the first chapter has none", () => {
    expect(chapterOf(makeCard("c", { anchor: pdf(2) }), [section(0, "One", 3)])).toBeNull();
  });
});

describe("planning", () => {
  it("one PDF with an outline: a new group per chapter, cards by page whatever their age", () => {
    const cards = [
      makeCard("late-p6", { documentId: "d1", anchor: pdf(6), createdAt: 9 }),
      makeCard("p13", { documentId: "d1", anchor: pdf(13), createdAt: 1 }),
      makeCard("p5", { documentId: "d1", anchor: pdf(5), createdAt: 5 }),
      makeCard("note", {}),
    ];
    const p = plan(planFiling(input(cards)));
    expect(bucketShape(p)).toEqual([
      ["Heuristics", ["p5", "late-p6"], null],
      ["Biases", ["p13"], null],
    ]);
    expect([p.cardCount, p.unplaced, p.problems]).toEqual([3, [], []]);
  });

  it("only loose cards are filed: not groups, not children, not parents", () => {
    const cards = [
      makeCard("parent", { documentId: "d1", anchor: pdf(5) }),
      makeCard("child", { documentId: "d1", anchor: pdf(5), parentCardId: "parent" }),
      makeCard("loose", { documentId: "d1", anchor: pdf(5) }),
    ];
    expect(bucketShape(plan(planFiling(input(cards))))).toEqual([["Heuristics", ["loose"], null]]);
  });

  it("an excerpt before the first chapter and a book never opened stay where they are", () => {
    const cards = [
      makeCard("early", { documentId: "d3", anchor: pdf(1) }),
      makeCard("unread", { documentId: "d2", anchor: pdf(4) }),
    ];
    const p = plan(planFiling(input(cards, { chapters: new Map([["d3", [section(0, "Late", 3)]]]), indexStates: [indexed("d3")] })));
    expect(p.buckets).toEqual([]);
    expect(p.unplaced.map((c) => c.id)).toEqual(["early", "unread"]);
    expect(p.problems).toEqual(["Other — not read yet, so its chapters are unknown. Open it once and try again."]);
    expect(planSummary(p)).toMatchObject({
      headline: "Nothing here can be filed by chapter.",
      unplacedLine: "2 stay where they are — no chapter could be told for them.",
      cancelLabel: "Close",
      confirmLabel: null,
    });
  });

  it.each([
    ["no state", undefined, "This book — not read yet, so its chapters are unknown. Open it once and try again."],
    ["never indexed", { ...indexed("dx"), contentIndexedAt: null }, "State dx — not read yet, so its chapters are unknown. Open it once and try again."],
    ["no text chunks", indexed("dx", 0), "State dx — no text could be extracted. A scan needs OCR before anything can read it."],
    ["text but no chapters", indexed("dx"), "State dx — no chapters: the PDF carries no outline, or the book declares no headings."],
  ])("problem text: %s", (_name, state, expected) => {
    expect(problemText("dx", state, new Map())).toBe(expected);
  });

  it("reuses a group that holds one chapter's cards and is titled by it, with or without the book's title", () => {
    const cards = [
      makeCard("g", { isGroup: true, displayTitle: "Thinking — Heuristics" }),
      makeCard("in", { documentId: "d1", anchor: pdf(6), parentCardId: "g" }),
      makeCard("loose", { documentId: "d1", anchor: pdf(7) }),
      makeCard("wrong-title", { isGroup: true, displayTitle: "Misc" }),
      makeCard("in2", { documentId: "d1", anchor: pdf(5), parentCardId: "wrong-title" }),
    ];
    const p = plan(planFiling(input(cards)));
    expect(bucketShape(p)).toEqual([["Heuristics", ["loose"], "g"]]);
    expect(planSummary(p).headline).toBe("1 unfiled cards: 1 existing groups reused, 0 new groups created, 0 duplicate groups merged.");
    expect(planSummary(p).confirmLabel).toBe("File 1 cards");
  });

  it("two groups of one chapter: the fuller one is kept, the other is a duplicate", () => {
    const cards = [
      makeCard("small", { isGroup: true, displayTitle: "Heuristics", createdAt: 1 }),
      makeCard("s1", { documentId: "d1", anchor: pdf(5), parentCardId: "small" }),
      makeCard("big", { isGroup: true, displayTitle: "heuristics", createdAt: 2 }),
      makeCard("b1", { documentId: "d1", anchor: pdf(6), parentCardId: "big" }),
      makeCard("b2", { documentId: "d1", anchor: pdf(7), parentCardId: "big" }),
    ];
    const p = plan(planFiling(input(cards)));
    expect(p.duplicates.map((d) => [d.canonical.group.id, d.duplicate.group.id])).toEqual([["big", "small"]]);
    expect(planSummary(p)).toMatchObject({
      confirmLabel: "Merge 1 duplicates",
      duplicatesLine: "1 duplicate chapter groups will be merged into their fullest existing group.",
    });
  });

  it.each([
    ["no book at all", [makeCard("note")], "No excerpts from a book are available to file by chapter"],
    ["nothing loose", [makeCard("g", { isGroup: true, displayTitle: "x" }), makeCard("c", { documentId: "d1", parentCardId: "g" })], "No unfiled excerpts or duplicate chapter groups here"],
  ])("stops early: %s", (_name, cards, message) => {
    expect(planFiling(input(cards))).toEqual({ stop: message });
  });

  it("orders buckets by their book's first candidate, then by chapter", () => {
    const cards = [
      makeCard("b-first", { documentId: "d2", anchor: pdf(50) }),
      makeCard("a-late", { documentId: "d1", anchor: pdf(13) }),
      makeCard("a-early", { documentId: "d1", anchor: pdf(2) }),
    ];
    const chapters = new Map([["d1", CHAPTERS], ["d2", [section(0, "Only", 1)]]]);
    expect(bucketShape(plan(planFiling(input(cards, { chapters })))).map((b) => b[0])).toEqual(["Only", "Intro", "Biases"]);
  });
});
