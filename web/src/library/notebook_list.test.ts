import { afterEach, describe, expect, it, vi } from "vitest";
import {
  filterNotebooks,
  notebookCountsLine,
  readLibraryTab,
  readNotebookSort,
  sortNotebooks,
  totalDue,
  type NotebookSort,
} from "./notebook_list";
import { STORAGE_KEYS } from "../lib/storage_keys";

describe("notebookCountsLine", () => {
  const cases: [number, number, string][] = [
    [0, 0, "0 sources · 0 cards"],
    [1, 1, "1 source · 1 card"],
    [2, 1, "2 sources · 1 card"],
    [1, 12, "1 source · 12 cards"],
  ];
  it.each(cases)("%i documents, %i cards", (documentCount, cardCount, line) => {
    expect(notebookCountsLine({ documentCount, cardCount })).toBe(line);
  });
});

describe("sortNotebooks", () => {
  // As the backend lists them: most recently changed first.
  const notebooks = [
    { title: "zeta", modifiedAt: 50, dueCount: 0, cardCount: 3 },
    { title: "Beta", modifiedAt: 40, dueCount: 2, cardCount: 3 },
    { title: "alpha", modifiedAt: 30, dueCount: 2, cardCount: 9 },
    { title: "Gamma", modifiedAt: 30, dueCount: 0, cardCount: 0 },
  ];
  const cases: [NotebookSort, string[]][] = [
    ["recent", ["zeta", "Beta", "alpha", "Gamma"]],
    // Equal due counts fall back to the most recent change.
    ["due", ["Beta", "alpha", "zeta", "Gamma"]],
    ["title", ["alpha", "Beta", "Gamma", "zeta"]],
    // Equal card counts fall back to the title.
    ["cards", ["alpha", "Beta", "zeta", "Gamma"]],
  ];
  it.each(cases)("%s", (sort, titles) => {
    expect(sortNotebooks(notebooks, sort).map((n) => n.title)).toEqual(titles);
  });

  it("filters by title and adds up the due cards", () => {
    expect(filterNotebooks(notebooks, " ETA ").map((n) => n.title)).toEqual(["zeta", "Beta"]);
    expect(totalDue(notebooks)).toBe(4);
  });
});

describe("stored library choices", () => {
  afterEach(() => vi.unstubAllGlobals());
  const stub = (values: Record<string, string>) =>
    vi.stubGlobal("localStorage", { getItem: (k: string) => values[k] ?? null, setItem: () => {} });

  it.each([
    [{}, "documents", "recent"],
    [{ [STORAGE_KEYS.libraryTab]: "notebooks", [STORAGE_KEYS.notebookSort]: "due" }, "notebooks", "due"],
    [{ [STORAGE_KEYS.libraryTab]: "cards", [STORAGE_KEYS.notebookSort]: "progress" }, "documents", "recent"],
  ])("%j", (values, tab, sort) => {
    stub(values);
    expect(readLibraryTab()).toBe(tab);
    expect(readNotebookSort()).toBe(sort);
  });
});
