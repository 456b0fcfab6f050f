import { afterEach, describe, expect, it, vi } from "vitest";
import {
  drawnPageCount,
  filterDocuments,
  readDocumentSort,
  sizeLine,
  bylineOf,
  sortDocuments,
  withOpeningStamp,
  writeDocumentSort,
  type DocumentSort,
} from "./document_list";
import { STORAGE_KEYS } from "../lib/storage_keys";

describe("size line and byline", () => {
  const cases: [string, number | null, string | null, string, string][] = [
    ["pdf", 312, null, "312 p.", "312 p."],
    ["pdf", null, "  Ann Author ", "", "Ann Author"],
    ["pdf", 0, null, "", ""],
    ["epub", 1, "Ann", "1 ch.", "Ann · 1 ch."],
    ["epub", 14, null, "14 chs.", "14 chs."],
    ["epub", null, "", "EPUB", "EPUB"],
    // Counts no reader can have, which an old or hand-edited library may hold.
    ["pdf", -5, null, "", ""],
    ["pdf", 2 ** 62, "Ann", "", "Ann"],
    ["pdf", 2.5, null, "", ""],
    ["epub", -1, null, "EPUB", "EPUB"],
  ];
  it.each(cases)("%s with %s pages and authors %j", (kind, pageCount, authors, size, byline) => {
    expect(sizeLine({ kind, pageCount })).toBe(size);
    expect(bylineOf({ kind, pageCount, authors })).toBe(byline);
  });
});

describe("drawnPageCount", () => {
  it.each<[number | null, number | null]>([
    [312, 312],
    [1, 1],
    [null, null],
    [0, null],
    [-5, null],
    [2.5, null],
    [2 ** 62, null],
    [Number.MAX_SAFE_INTEGER, Number.MAX_SAFE_INTEGER],
  ])("%s is drawn as %s", (count, drawn) => {
    expect(drawnPageCount(count)).toBe(drawn);
  });
});

describe("filterDocuments", () => {
  const docs = [
    { title: "Thinking, Fast and Slow", authors: "Daniel Kahneman" },
    { title: "The Mind's I", authors: null },
  ];
  const cases: [string, string[]][] = [
    ["", ["Thinking, Fast and Slow", "The Mind's I"]],
    ["  KAHNE ", ["Thinking, Fast and Slow"]],
    ["mind", ["The Mind's I"]],
    ["nothing", []],
  ];
  it.each(cases)("%j", (text, titles) => {
    expect(filterDocuments(docs, text).map((d) => d.title)).toEqual(titles);
  });
});

describe("sortDocuments", () => {
  // Listed as the backend lists them: newest import first.
  const docs = [
    { title: "beta", addedAt: 40, lastOpenedAt: null, readingPosition: null, pageCount: 10 },
    { title: "Alpha", addedAt: 30, lastOpenedAt: 5, readingPosition: '{"kind":"pdf","page":10,"offset":1}', pageCount: 10 },
    { title: "gamma", addedAt: 20, lastOpenedAt: 9, readingPosition: '{"kind":"pdf","page":6,"offset":0}', pageCount: 10 },
    { title: "delta", addedAt: 10, lastOpenedAt: null, readingPosition: null, pageCount: null },
  ];
  const cases: [DocumentSort, string[]][] = [
    // Never opened counts as 0; ties keep the backend's order.
    ["recent", ["gamma", "Alpha", "beta", "delta"]],
    ["added", ["beta", "Alpha", "gamma", "delta"]],
    ["title", ["Alpha", "beta", "delta", "gamma"]],
    // Half read before finished; no position last, in the backend's order.
    ["progress", ["gamma", "Alpha", "beta", "delta"]],
  ];
  it.each(cases)("%s", (sort, titles) => {
    expect(sortDocuments(docs, sort).map((d) => d.title)).toEqual(titles);
  });
});

describe("the stored document sort", () => {
  afterEach(() => vi.unstubAllGlobals());

  function storageHolding(value: string | null, throws = false) {
    const store = new Map<string, string>(value === null ? [] : [[STORAGE_KEYS.documentSort, value]]);
    return {
      getItem: (key: string) => {
        if (throws) throw new Error("denied");
        return store.get(key) ?? null;
      },
      setItem: (key: string, v: string) => {
        if (throws) throw new Error("full");
        store.set(key, v);
      },
      store,
    };
  }

  const cases: [string | null, boolean, DocumentSort][] = [
    [null, false, "recent"],
    ["title", false, "title"],
    ["progress", false, "progress"],
    ["alphabetical", false, "recent"],
    ["title", true, "recent"],
  ];
  it.each(cases)("stored %j (storage failing: %s) reads as %s", (stored, throws, expected) => {
    vi.stubGlobal("localStorage", storageHolding(stored, throws));
    expect(readDocumentSort()).toBe(expected);
    expect(() => writeDocumentSort("added")).not.toThrow();
  });

  it("writes the chosen value under its key", () => {
    const storage = storageHolding(null);
    vi.stubGlobal("localStorage", storage);
    writeDocumentSort("added");
    expect(storage.store.get(STORAGE_KEYS.documentSort)).toBe("added");
    expect(readDocumentSort()).toBe("added");
  });
});

describe("withOpeningStamp", () => {
  const list = [
    { id: "a", lastOpenedAt: 500 },
    { id: "b", lastOpenedAt: null },
  ];
  const cases: [string, number, number][] = [
    ["the clock when it is ahead", 1000, 1000],
    ["one above the latest when the clock is behind", 200, 501],
    ["one above the latest within the same millisecond", 500, 501],
  ];
  it.each(cases)("stamps %s", (_name, now, stamp) => {
    const stamped = withOpeningStamp(list, "b", now);
    expect(stamped.map((d) => d.lastOpenedAt)).toEqual([500, stamp]);
  });
});
