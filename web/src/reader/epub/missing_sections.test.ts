import { describe, expect, it } from "vitest";
import type { FoliateBook } from "foliate-js/view.js";
import { MAX_BOOK_FILE_BYTES } from "./book_archive";
import { firstPresentSection, NO_SECTION_TEXT, refuseMissingSection, setAsideMissingSections } from "./missing_sections";

const book = (sizes: number[], linear: (string | undefined)[] = []): FoliateBook => ({
  sections: sizes.map((size, i) => ({ id: `s${i}.xhtml`, size, linear: linear[i] })),
});

describe("missing sections", () => {
  it("takes only the empty ones out of the reading order and starts at the first present one", () => {
    const cases: { sizes: number[]; linear?: (string | undefined)[]; missing: number[]; first: number }[] = [
      { sizes: [10, 0, 30], missing: [1], first: 0 },
      { sizes: [0, 0, 30], missing: [0, 1], first: 2 },
      // A section kept out of the reading order by the book itself is still present.
      { sizes: [0, 5, 7], linear: [undefined, "no", undefined], missing: [0], first: 2 },
      { sizes: [0, 5], linear: [undefined, "no"], missing: [0], first: 1 },
      // A file declaring more than is unpacked is not read at all.
      { sizes: [MAX_BOOK_FILE_BYTES + 1, 40], missing: [0], first: 1 },
    ];
    for (const c of cases) {
      const b = book(c.sizes, c.linear);
      const missing = setAsideMissingSections(b);
      expect([...missing], JSON.stringify(c)).toEqual(c.missing);
      for (const index of c.missing) expect(b.sections[index]!.linear).toBe("no");
      expect(firstPresentSection(b, missing), JSON.stringify(c)).toBe(c.first);
    }
  });

  it("refuses a book with no section present", () => {
    expect(() => setAsideMissingSections(book([0, 0]))).toThrow(NO_SECTION_TEXT);
  });

  it("refuses jumps into missing sections only, naming the file", () => {
    const b = book([10, 0, 2 ** 32]);
    const missing = setAsideMissingSections(b);
    expect(() => refuseMissingSection(b, missing, 1)).toThrow("s1.xhtml is missing from the book's file");
    expect(() => refuseMissingSection(b, missing, 2)).toThrow("s2.xhtml in the book's file unpacks to more than 64 MB");
    expect(() => refuseMissingSection(b, missing, 0)).not.toThrow();
    expect(() => refuseMissingSection(b, missing, undefined)).not.toThrow();
  });
});
