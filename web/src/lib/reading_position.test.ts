import { describe, expect, it } from "vitest";
import { readingProgress, storedCfi, storedPagePosition } from "./reading_position";

const stored = (position: unknown, pageCount: number | null = 10) => ({
  readingPosition: typeof position === "string" || position === null ? position : JSON.stringify(position),
  pageCount,
});

describe("readingProgress", () => {
  const cases: [string, ReturnType<typeof stored>, number | null][] = [
    ["no position", stored(null), null],
    ["an empty text", stored(""), null],
    ["text that is not JSON", stored("{page:"), null],
    ["JSON that is not an object", stored("3"), null],
    ["an array", stored("[1,2]"), null],
    ["first page at its top", stored({ kind: "pdf", page: 1, offset: 0 }), 0],
    ["half way", stored({ kind: "pdf", page: 5, offset: 0.5 }), 0.45],
    ["missing offset counts 0", stored({ kind: "pdf", page: 6 }), 0.5],
    ["an offset that is not a number counts 0", stored({ kind: "pdf", page: 6, offset: "half" }), 0.5],
    ["an offset past its page is clamped to the page", stored({ kind: "pdf", page: 6, offset: 7 }), 0.6],
    ["a position without kind counts pages", stored({ page: 6, offset: 0.5 }), 0.55],
    ["past the end is clamped", stored({ kind: "pdf", page: 12, offset: 0 }), 1],
    ["an infinite page is no page", stored('{"kind":"pdf","page":1e999,"offset":0}'), null],
    ["no page count", stored({ kind: "pdf", page: 3, offset: 0 }, null), null],
    ["zero page count", stored({ kind: "pdf", page: 3, offset: 0 }, 0), null],
    ["negative page count", stored({ kind: "pdf", page: 3, offset: 0 }, -4), null],
    ["no page", stored({ kind: "pdf", offset: 0.2 }), null],
    ["epub fraction", stored({ kind: "epub", cfi: "x", fraction: 0.25 }, null), 0.25],
    ["epub fraction clamped", stored({ kind: "epub", cfi: "x", fraction: 1.7 }), 1],
    ["epub without a number", stored({ kind: "epub", cfi: "x", fraction: "half" }), null],
    ["epub with a page is still an e-book position", stored({ kind: "epub", cfi: "x", page: 4 }), null],
  ];
  it.each(cases)("%s", (_name, document, expected) => {
    const progress = readingProgress(document);
    if (expected === null) expect(progress).toBeNull();
    else expect(progress).toBeCloseTo(expected, 10);
  });
});

describe("where a reader opens", () => {
  // The PDF reader opens where progress counts, whatever wrote the text.
  it.each([
    ['{"kind":"pdf","page":6,"offset":0.5}', { page: 6, offset: 0.5 }],
    ['{"kind":"pdf","page":6}', { page: 6, offset: 0 }],
    ['{"page":6}', { page: 6, offset: 0 }],
    ['{"kind":"pdf","page":6,"offset":"half"}', { page: 6, offset: 0 }],
    ['{"kind":"pdf","page":6,"offset":-1}', { page: 6, offset: 0 }],
    ['{"kind":"pdf","page":6,"offset":1e999}', { page: 6, offset: 0 }],
    ['{"kind":"pdf","page":-2,"offset":0.5}', { page: -2, offset: 0.5 }],
    ['{"kind":"pdf","page":1e999,"offset":0}', null],
    ['{"kind":"pdf","page":"6"}', null],
    ['{"kind":"pdf","offset":0.5}', null],
    ['{"kind":"epub","cfi":"epubcfi(/6/2)","fraction":0.1}', null],
    ['{"kind":"epub","page":6}', null],
    ["[6]", null],
    ["6", null],
    ["null", null],
    ['{"kind":"pdf","page":6', null],
    ["broken", null],
    ["", null],
    [null, null],
  ])("the PDF reader from %s", (text, expected) => {
    expect(storedPagePosition(text)).toEqual(expected);
  });

  it.each([
    ['{"kind":"epub","cfi":"epubcfi(/6/2)","fraction":0.1}', "epubcfi(/6/2)"],
    ['{"kind":"epub","cfi":7}', null],
    ['{"cfi":"epubcfi(/6/2)"}', null],
    ['{"kind":"pdf","page":2,"offset":0}', null],
    ['{"kind":"EPUB","cfi":"epubcfi(/6/2)"}', null],
    ['{"kind":"epub","fraction":0.5}', null],
    ['{"kind":"epub","cfi":""}', ""],
    ['["epubcfi(/6/2)"]', null],
    ['{"kind":"epub","cfi":"epubcfi(/6/2)"', null],
    ["", null],
    [null, null],
  ])("an e-book from %s", (text, expected) => {
    expect(storedCfi(text)).toBe(expected);
  });
});
