import { describe, expect, it } from "vitest";
import type { Card } from "../../ipc/records";
import { makeCard } from "../../ipc/testing/make_card";
import { BookHighlights, cardsByCfi } from "./book_highlights";

const cfi = (section: number, n: number) => `epubcfi(/6/${2 * (section + 1)}!/4/${2 * n})`;
const epubCard = (id: string, section: number, n: number, color = "yellow") =>
  makeCard(id, { anchor: JSON.stringify({ kind: "epub", cfi: cfi(section, n), quote: { exact: id } }), color });

/** A book view that notes what it was asked to draw and remove. */
function recorder() {
  const calls: string[] = [];
  const sectionOf = (value: string) => Number(/^epubcfi\(\/6\/(\d+)/.exec(value)?.[1]) / 2 - 1;
  const target = {
    addAnnotation: ({ value }: { value: string }) => calls.push("add " + value),
    deleteAnnotation: ({ value }: { value: string }) => calls.push("delete " + value),
  };
  return { calls, highlights: new BookHighlights(target, sectionOf) };
}

const color = (card: Card) => card.color;
const cards = [epubCard("a", 0, 1), epubCard("b", 0, 2), epubCard("c", 1, 1), makeCard("pdf", { anchor: JSON.stringify({ kind: "pdf", page: 1, rects: [] }) })];

describe("the highlights of a book", () => {
  it("draws only the sections on screen, and a section once the engine loads it", () => {
    const { calls, highlights } = recorder();
    highlights.update(cardsByCfi(cards), color, [0]);
    expect(calls).toEqual(["add " + cfi(0, 1), "add " + cfi(0, 2)]);
    calls.length = 0;
    highlights.sectionLoaded(1);
    expect(calls).toEqual(["add " + cfi(1, 1)]);
  });

  it("draws a section again when the engine loads it again (its overlay starts empty)", () => {
    const { calls, highlights } = recorder();
    highlights.update(cardsByCfi(cards), color, [0]);
    calls.length = 0;
    highlights.sectionLoaded(0);
    expect(calls).toEqual(["add " + cfi(0, 1), "add " + cfi(0, 2)]);
  });

  it.each([
    { what: "the same cards in a new list", next: () => [...cards], look: color, calls: [] },
    { what: "a card recoloured", next: () => cards.map((c) => (c.id === "b" ? { ...c, color: "blue" } : c)), look: color, calls: ["add " + cfi(0, 2)] },
    { what: "a card deleted", next: () => cards.filter((c) => c.id !== "a"), look: color, calls: ["delete " + cfi(0, 1)] },
    { what: "a card of a section not shown added", next: () => [...cards, epubCard("d", 1, 2)], look: color, calls: [] },
    { what: "recall hiding every card", next: () => cards, look: () => "hidden", calls: ["add " + cfi(0, 1), "add " + cfi(0, 2)] },
  ])("after $what redraws only what changed on screen", ({ next, look, calls: expected }) => {
    const { calls, highlights } = recorder();
    highlights.update(cardsByCfi(cards), color, [0]);
    calls.length = 0;
    highlights.update(cardsByCfi(next()), look, [0]);
    expect(calls).toEqual(expected);
  });

  it("of two cards on one passage keeps the first in the list", () => {
    const twin = epubCard("twin", 0, 1, "green");
    expect(cardsByCfi([cards[0]!, twin]).get(cfi(0, 1))?.id).toBe("a");
  });
});
