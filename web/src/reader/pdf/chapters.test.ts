import { describe, expect, it } from "vitest";
import { chooseChapters, pageTexts, type OutlineEntry } from "./chapters";

const e = (label: string, page: number, depth = 0): OutlineEntry => ({ label, page, depth });

function threePartBook(): OutlineEntry[] {
  const entries: OutlineEntry[] = [];
  let page = 1;
  for (let part = 1; part <= 3; part++) {
    entries.push(e(`Part ${part}`, page, 0));
    for (let chapter = 1; chapter <= 10; chapter++) {
      entries.push(e(`Chapter ${part}.${chapter}`, page + (chapter === 1 ? 2 : 0), 1));
      page += 20;
    }
  }
  return entries;
}

describe("chooseChapters", () => {
  it("takes the chapter level when the parts are longer than the limit", () => {
    const chosen = chooseChapters(threePartBook(), 600);
    expect(chosen).toHaveLength(30);
    expect(chosen.every((c) => c.depth === 1)).toBe(true);
  });

  it("a part whose first chapter starts on its own page is represented by its chapters", () => {
    const outline = [e("Part I", 1), e("One", 1, 1), e("Two", 30, 1), e("Part II", 60), e("Three", 70, 1), e("Four", 100, 1)];
    expect(chooseChapters(outline, 130).map((c) => c.label)).toEqual(["One", "Two", "Part II", "Three", "Four"]);
  });

  it.each([
    ["no outline", [], 10, []],
    ["a single entry without children", [e("Only", 1)], 300, ["Only"]],
    ["short top-level entries", [e("A", 1), e("B", 10), e("a", 12, 1)], 30, ["A", "B"]],
    ["nothing short enough falls to the deepest level", [e("A", 1), e("a", 5, 1), e("B", 500), e("b", 505, 1)], 1000, ["A", "a", "B", "b"]],
  ])("%s", (_name, outline, pages, labels) => {
    expect(chooseChapters(outline as OutlineEntry[], pages as number).map((c) => c.label)).toEqual(labels);
  });
});

describe("pageTexts", () => {
  it("gives every page the heading that applies to it and marks chapter starts", () => {
    const outline = [e("Intro", 2), e("Body", 3), e("Detail", 3, 1)];
    const pages = pageTexts(["a", "b", "c", ""], outline, [outline[0]!, outline[1]!]);
    expect(pages).toEqual([
      { page: 1, text: "a", heading: null, chapterStart: false },
      { page: 2, text: "b", heading: "Intro", chapterStart: true },
      { page: 3, text: "c", heading: "Detail", chapterStart: true },
      { page: 4, text: "", heading: "Detail", chapterStart: false },
    ]);
  });
});
