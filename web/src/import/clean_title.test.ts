import { describe, expect, it } from "vitest";
import { cleanDocumentTitle, type CleanedTitle } from "./clean_title";

const cases: [string, CleanedTitle][] = [
  // Site names download sites append, alone or listed, with separators.
  ["Some Book (z-lib.org)", { title: "Some Book" }],
  ["Some Book [libgen.rs]", { title: "Some Book" }],
  ["Some Book (Z-LIB.ORG)", { title: "Some Book" }],
  ["Some Book - [a.com, b.net / c.io]", { title: "Some Book" }],
  ["Some Book (a.com) (b.org) --", { title: "Some Book" }],
  // A one-letter "domain" is no site name; it reads as a name instead.
  ["Some Book (a.c)", { title: "Some Book", authorCandidate: "a.c" }],
  // Trailing separators of every kind.
  ["Title –  ", { title: "Title" }],
  ["Title_-—,;.", { title: "Title" }],
  // Runs of white space, Unicode ones included, become one space.
  ["A\u00a0\u2003 Long\n\tTitle", { title: "A Long Title" }],
  // An unclosed bracket is cut off when enough is left.
  ["Notes (Vol 2", { title: "Notes" }],
  ["Ab (unfinished", { title: "Ab (unfinished" }],
  ["Notes [draft", { title: "Notes" }],
  // A trailing author group.
  ["Sample Title [First Last]", { title: "Sample Title", authorCandidate: "First Last" }],
  ["Sample Title - (Ann B. Cee)", { title: "Sample Title", authorCandidate: "Ann B. Cee" }],
  ["Sample Title (one two three four five)", { title: "Sample Title (one two three four five)" }],
  ["Guide (2nd ed.)", { title: "Guide (2nd ed.)" }],
  ["Guide (Revised Edition)", { title: "Guide (Revised Edition)" }],
  ["Guide (trans. Someone)", { title: "Guide (trans. Someone)" }],
  ["Guide (Edward Said)", { title: "Guide", authorCandidate: "Edward Said" }],
  ["Ab (First Last)", { title: "Ab (First Last)" }],
  ["Sample Title (X)", { title: "Sample Title (X)" }],
  // Site suffix first, then the author group before it.
  ["Sample Title (First Last) (site.com)", { title: "Sample Title", authorCandidate: "First Last" }],
  // Nothing to clean.
  ["Plain", { title: "Plain" }],
  ["(site.com)", { title: "(site.com)" }],
  // Only white space: returned as given.
  ["   ", { title: "   " }],
  ["", { title: "" }],
];

describe("cleanDocumentTitle", () => {
  it.each(cases)("%j", (text, expected) => {
    expect(cleanDocumentTitle(text)).toEqual(expected);
  });
});
