import { describe, expect, it } from "vitest";
import type { Card, Document } from "../ipc";
import { clipText } from "../cards";
import { makeCard } from "../ipc/testing/make_card";
import { deckName, promptFromExcerpt, sourceLine, weekAhead, weekSummary } from "./review_texts";

const words = (n: number, from = 1) => Array.from({ length: n }, (_, i) => `w${i + from}`).join(" ");

describe("prompt drawn from an excerpt", () => {
  it.each<[string, string | null, string | null]>([
    ["nothing", null, null],
    ["only whitespace", " \n\t ", null],
    ["a short excerpt stands whole", "  Time   flies.  ", "Time flies."],
    ["a first sentence of four words, more after", "The cat sat down. Then it slept.", "The cat sat down. …"],
    ["the whole excerpt is one sentence", "The cat sat down.", "The cat sat down."],
    ["a first sentence under four words falls back to the head", "Yes. The cat sat down and slept.", "Yes. The cat sat down and slept."],
    ["an ellipsis ends a sentence", "One two three four… five six", "One two three four… …"],
    ["a stop inside a word is no end", "v1.2 of the thing is out now", "v1.2 of the thing is out now"],
    ["fourteen words stand whole", words(14), words(14)],
    ["fifteen words give the head and an ellipsis", words(15), words(14) + " …"],
    ["a sentence end past the head is not seen", words(15) + ".", words(14) + " …"],
    ["the end of the head counts as a sentence end", words(13) + " end. more", words(13) + " end. …"],
  ])("%s", (_name, excerpt, prompt) => {
    expect(promptFromExcerpt(excerpt)).toBe(prompt);
  });
});

const doc = (id: string, title: string) => ({ id, title }) as Document;

describe("source line", () => {
  const long = "A very long book title that goes on and on beyond sixty-four characters";
  it.each<[string, Partial<Card>, string | null]>([
    ["no document", {}, null],
    ["a document not in the list", { documentId: "gone" }, null],
    ["a PDF page", { documentId: "d1", anchor: JSON.stringify({ kind: "pdf", page: 12 }) }, "Book · p. 12"],
    ["an e-book label", { documentId: "d1", anchor: JSON.stringify({ kind: "epub", label: "Chapter 3" }) }, "Book · Chapter 3"],
    ["an e-book without a label", { documentId: "d1", anchor: JSON.stringify({ kind: "epub" }) }, "Book"],
    ["an anchor that is not JSON", { documentId: "d1", anchor: "{" }, "Book"],
    ["a long title clipped to 64", { documentId: "d2" }, clipText(long, 64)],
    ["a blank title", { documentId: "d3" }, null],
  ])("source line: %s", (_name, fields, line) => {
    expect(sourceLine(makeCard("c1", fields), [doc("d1", "Book"), doc("d2", long), doc("d3", "  ")])).toBe(line);
  });

  it("names decks, with a fallback while their list is not there", () => {
    const notebooks = [{ id: "n1", title: "Essays" }] as never;
    const tags = [{ tagId: "t1", name: "latin", dueCount: 2 }];
    expect(deckName({ notebookId: null, tagId: null }, notebooks, tags)).toBe("All notebooks");
    expect(deckName({ notebookId: "n1", tagId: null }, notebooks, tags)).toBe("Essays");
    expect(deckName({ notebookId: "n9", tagId: null }, notebooks, tags)).toBe("Notebook");
    expect(deckName({ notebookId: null, tagId: "t1" }, undefined, tags)).toBe("#latin");
    expect(deckName({ notebookId: null, tagId: "t1" }, notebooks, undefined)).toBe("#tag");
  });
});

describe("the week ahead", () => {
  // Wednesday 14 January 2026, local time.
  const today = new Date(2026, 0, 14, 23, 50);
  it("labels today and the weekdays ahead, with bars scaled to the busiest day", () => {
    const week = weekAhead([2, 4, 0, 1, 0, 0, 0], today);
    expect(week.map((d) => d.label)).toEqual(["Today", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"]);
    expect(week.map((d) => d.height)).toEqual([6 + 23, 52, 6, 6 + 11.5, 6, 6, 6]);
    expect(weekSummary([2, 4, 0, 1, 0, 0, 0])).toBe("4 due tomorrow · 7 over the next 7 days");
  });
  it("an empty week", () => {
    expect(weekAhead([0, 0, 0, 0, 0, 0, 0], today).every((d) => d.ratio === 0 && d.height === 6)).toBe(true);
    expect(weekSummary([0, 0, 0, 0, 0, 0, 0])).toBe("Nothing scheduled this week");
  });
});
