import { describe, expect, it } from "vitest";
import type { DocumentSection } from "../../ipc";
import { contentsEntries, currentEntryFinder, flattenToc } from "./book_contents";

const chapter = (heading: string, pageStart: number): DocumentSection => ({ heading, pageStart, pageEnd: pageStart, ord: pageStart, chunks: 1 });

describe("book contents", () => {
  it("flattens the table depth first with each entry's depth", () => {
    const toc = [
      { label: " One ", href: "a.xhtml", subitems: [{ label: "One.1", href: "a.xhtml#x", subitems: [{ label: "One.1.a", href: "a.xhtml#y" }] }] },
      { label: "Two", href: "b.xhtml" },
    ];
    expect(flattenToc(toc)).toEqual([
      { label: "One", href: "a.xhtml", depth: 0 },
      { label: "One.1", href: "a.xhtml#x", depth: 1 },
      { label: "One.1.a", href: "a.xhtml#y", depth: 2 },
      { label: "Two", href: "b.xhtml", depth: 0 },
    ]);
  });

  it.each([
    { label: "Chapter  One", heading: "chapter one", carries: true },
    { label: "Chapter One", heading: " CHAPTER\nONE ", carries: true },
    { label: "Chapter One", heading: "Chapter Two", carries: false },
  ])("an entry labelled $label carries the chapter $heading: $carries", ({ label, heading, carries }) => {
    const [entry] = contentsEntries([{ label, href: "c.xhtml", depth: 0 }], [chapter(heading, 3)]);
    expect(entry!.chapter).toEqual(carries ? { title: heading, startPage: 3, endPage: 3 } : undefined);
  });

  it("gives every entry of one heading the first chapter of that heading", () => {
    const entries = contentsEntries(
      [
        { label: "Notes", href: "a.xhtml", depth: 0 },
        { label: "Notes", href: "b.xhtml", depth: 0 },
      ],
      [chapter("Notes", 2), chapter("Notes", 9)],
    );
    expect(entries.map((e) => e.chapter?.startPage)).toEqual([2, 2]);
  });

  it.each([
    { place: { href: "b.xhtml", label: "A" }, current: 1 },
    { place: { href: "nowhere.xhtml", label: "A" }, current: 0 },
    { place: { href: "nowhere.xhtml", label: "None" }, current: -1 },
    { place: null, current: -1 },
  ])("marks entry $current for the place $place", ({ place, current }) => {
    const find = currentEntryFinder([
      { label: "A", href: "a.xhtml", depth: 0 },
      { label: "B", href: "b.xhtml", depth: 0 },
      { label: "A", href: "b.xhtml", depth: 1 },
    ]);
    expect(find(place)).toBe(current);
  });
});
