import { describe, expect, it } from "vitest";
import {
  searchScreenParams,
  validateDocumentSearch,
  validateNotebookSearch,
  validateSearchScreenSearch,
} from "./search_params";

describe("route search parameters", () => {
  it.each([
    ["search: all kept", validateSearchScreenSearch, { q: "fox", tab: "cards", document: "d1", notebook: "n1" }, { q: "fox", tab: "cards", document: "d1", notebook: "n1" }],
    ["search: blank query and filters dropped", validateSearchScreenSearch, { q: "  ", document: "", notebook: " " }, {}],
    ["search: unknown tab and keys dropped", validateSearchScreenSearch, { tab: "images", extra: 1, q: "x" }, { q: "x" }],
    ["search: a number is no query", validateSearchScreenSearch, { q: 42 }, {}],
    ["document: page and from", validateDocumentSearch, { page: 12, from: "review" }, { page: 12, from: "review" }],
    ["document: text page and unknown from dropped", validateDocumentSearch, { page: "12", from: "library", view: "map" }, {}],
    ["notebook: all kept", validateNotebookSearch, { card: "c1", doc: "d1", view: "split", page: 3.5, from: "search" }, { card: "c1", doc: "d1", view: "split", page: 3.5, from: "search" }],
    ["notebook: empty card kept, empty doc dropped", validateNotebookSearch, { card: "", doc: "" }, { card: "" }],
    ["notebook: unknown view, non-number page and extras dropped", validateNotebookSearch, { view: "grid", page: null, token: "t", q: "x" }, {}],
    ["notebook: a card that is not text dropped", validateNotebookSearch, { card: 7 }, {}],
  ] as const)("%s", (_name, validate, raw, expected) => {
    expect(validate(raw as Record<string, unknown>)).toEqual(expected);
  });

  it.each([
    [{ query: "fox", tab: "content" as const }, { q: "fox" }],
    [{ query: " ", tab: "cards" as const }, { tab: "cards" }],
    [{ query: "fox", tab: "cards" as const, document: "d1", notebook: null }, { q: "fox", tab: "cards", document: "d1" }],
  ])("the search screen writes %j as %j", (state, expected) => {
    expect(searchScreenParams(state)).toEqual(expected);
  });
});
