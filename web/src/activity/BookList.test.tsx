// @vitest-environment jsdom
// The period's sources are drawn in parts of a hundred rows: every book
// once, in the answer's order, and each part's height estimated from its
// own rows until it was drawn.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ActivityBook } from "../ipc";
import { BookList } from "./BookList";

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const books = (count: number): ActivityBook[] =>
  Array.from({ length: count }, (_, i) => ({ documentId: i === 0 ? null : `d${i}`, title: `Book ${i}`, activeMs: 60_000, listenedMs: 0, pages: 0, cards: 0 }));

describe("the list of sources", () => {
  it.each<[number, number[]]>([
    [1, [1]],
    [100, [100]],
    [101, [100, 1]],
    [250, [100, 100, 50]],
  ])("%d books in parts of %j", (count, parts) => {
    act(() => root.render(<BookList books={books(count)} withPages linked={false} />));
    const lists = [...container.querySelectorAll("ul")];
    expect(lists.map((list) => list.children.length)).toEqual(parts);
    expect(lists.map((list) => list.style.containIntrinsicSize)).toEqual(parts.map((rows) => `auto ${rows * 44}px`));
    const titles = [...container.querySelectorAll("li > span:first-child")].map((title) => title.textContent);
    expect(titles).toEqual(books(count).map((book) => book.title));
  });
});
