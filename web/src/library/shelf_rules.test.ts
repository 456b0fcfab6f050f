import { describe, expect, it } from "vitest";
import { filterDocuments, sortDocuments } from "../import/document_list";
import { lastReadDocument, nothingMatchesText, progressBar, shelfView } from "./shelf_rules";

const book = (title: string, authors: string | null = null) => ({
  title,
  authors,
  addedAt: 0,
  lastOpenedAt: null,
  readingPosition: null,
  pageCount: null,
});

describe("shelfView", () => {
  const five = ["a", "b", "c", "d", "e"].map((t) => book(t));
  const six = [...five, book("f", "Ann Quill")];
  const byTitle = (items: readonly ReturnType<typeof book>[]) => sortDocuments(items, "title");
  const cases: [string, ReturnType<typeof book>[], string, boolean, string, string[]][] = [
    ["five show without a bar", five, "", false, "5 of 5", ["a", "b", "c", "d", "e"]],
    // A text typed before the list shrank cannot hide what it no longer can unhide.
    ["five ignore a leftover filter", five, "zzz", false, "5 of 5", ["a", "b", "c", "d", "e"]],
    ["six show the bar", six, "", true, "6 of 6", ["a", "b", "c", "d", "e", "f"]],
    ["an author-only match", six, " QUILL ", true, "1 of 6", ["f"]],
    ["a filter matching nothing", six, "zzz", true, "0 of 6", []],
  ];
  it.each(cases)("%s", (_name, all, text, filterBar, count, titles) => {
    const view = shelfView([...all].reverse(), text, filterDocuments, byTitle);
    expect(view.filterBar).toBe(filterBar);
    expect(view.count).toBe(count);
    expect(view.shown.map((d) => d.title)).toEqual(titles);
  });

  it("names the trimmed filter when nothing matches", () => {
    expect(nothingMatchesText("  Kahneman ")).toBe("Nothing matches “Kahneman”.");
  });
});

describe("lastReadDocument", () => {
  const cases: [string, (number | null)[], number | null][] = [
    ["none opened", [null, null], null],
    ["the latest opening", [5, null, 9, 7], 2],
    ["an opening at 0 still counts", [null, 0], 1],
    ["the first of equal openings", [4, 4], 0],
  ];
  it.each(cases)("%s", (_name, openings, index) => {
    const documents = openings.map((lastOpenedAt, i) => ({ i, lastOpenedAt }));
    expect(lastReadDocument(documents)?.i ?? null).toBe(index);
  });
});

describe("progressBar", () => {
  const cases: [number, string, string][] = [
    [0, "2%", "0%"],
    [0.004, "2%", "0%"],
    [0.456, "45.6%", "46%"],
    [1, "100%", "100%"],
  ];
  it.each(cases)("%f fills %s and reads %s", (progress, width, label) => {
    const bar = progressBar(progress);
    expect(bar.width).toBe(width);
    expect(bar.label).toBe(label);
  });
});
