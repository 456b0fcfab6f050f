// @vitest-environment jsdom
// The period's sources are drawn in parts of a hundred rows: every book
// once, in the answer's order, and each part's height estimated from its
// own rows until it was drawn.
import { afterEach, describe, expect, it } from "vitest";
import type { ActivityBook } from "../ipc";
import { mount, unmountAll } from "../ui/testing/render";
import { BookList } from "./BookList";

let container: HTMLElement;

afterEach(unmountAll);

const books = (count: number): ActivityBook[] =>
  Array.from({ length: count }, (_, i) => ({ documentId: i === 0 ? null : `d${i}`, title: `Book ${i}`, activeMs: 60_000, listenedMs: 0, pages: 0, cards: 0 }));

describe("the list of sources", () => {
  it.each<[number, number[]]>([
    [1, [1]],
    [100, [100]],
    [101, [100, 1]],
    [250, [100, 100, 50]],
  ])("%d books in parts of %j", (count, parts) => {
    container = mount(<BookList books={books(count)} withPages linked={false} />).container;
    const lists = [...container.querySelectorAll("ul")];
    expect(lists.map((list) => list.children.length)).toEqual(parts);
    expect(lists.map((list) => list.style.containIntrinsicSize)).toEqual(parts.map((rows) => `auto ${rows * 44}px`));
    const titles = [...container.querySelectorAll("li > span:first-child")].map((title) => title.textContent);
    expect(titles).toEqual(books(count).map((book) => book.title));
  });
});
