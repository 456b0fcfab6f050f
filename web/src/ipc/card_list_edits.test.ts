import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import { shareCards, withCreatedCard, withDeletedCard, withRestoredCard } from "./card_list_edits";
import { queries } from "./queries";
import type { Card } from "./records";
import { makeCard } from "./testing/make_card";

const ids = (cards: readonly Card[] | null) => cards?.map((card) => card.id) ?? null;
const parents = (cards: readonly Card[] | null) => Object.fromEntries((cards ?? []).map((card) => [card.id, card.parentCardId]));

// a (root) ─ b ─ c, d (root); made at 1, 2, 2, 5.
const a = makeCard("a", { createdAt: 1 });
const b = makeCard("b", { createdAt: 2, parentCardId: "a" });
const c = makeCard("c", { createdAt: 2, parentCardId: "b" });
const d = makeCard("d", { createdAt: 5 });
const list = [a, b, c, d];

describe("a new card in the list", () => {
  it.each<[string, Card, string[] | null]>([
    ["made last: at the end", makeCard("e", { createdAt: 9 }), ["a", "b", "c", "d", "e"]],
    ["made in the same millisecond as the last: after it", makeCard("e", { createdAt: 5 }), ["a", "b", "c", "d", "e"]],
    ["made before the last (the clock went back): before it", makeCard("e", { createdAt: 3 }), ["a", "b", "c", "e", "d"]],
    ["made before every card", makeCard("e", { createdAt: 0 }), ["e", "a", "b", "c", "d"]],
    ["already listed: no change", makeCard("b", { createdAt: 9 }), null],
  ])("%s", (_name, card, expected) => {
    const next = withCreatedCard(list, card);
    expect(ids(next)).toEqual(expected);
    if (next) expect(next.filter((held) => held !== card).every((held) => list.includes(held))).toBe(true);
  });
});

describe("a deleted card", () => {
  it.each<[string, string, Record<string, string | null> | null]>([
    ["its children move to its parent", "b", { a: null, c: "a", d: null }],
    ["a root's children become roots", "a", { b: null, c: "b", d: null }],
    ["a leaf goes alone", "d", { a: null, b: "a", c: "b" }],
    ["a card the list does not hold: no change", "x", null],
  ])("%s", (_name, id, expected) => {
    const outcome = withDeletedCard(list, id);
    expect(outcome === null ? null : parents(outcome.cards)).toEqual(expected);
    if (outcome) {
      expect(outcome.deleted.id).toBe(id);
      // Cards the deletion does not move stay the same objects.
      for (const card of outcome.cards) {
        const before = list.find((held) => held.id === card.id)!;
        if (before.parentCardId === card.parentCardId) expect(card).toBe(before);
      }
    }
  });

  it("comes back where it was listed, with its children under it again", () => {
    const deleted = withDeletedCard(list, "b")!;
    const restored = withRestoredCard(deleted.cards, deleted.deleted, ["c", "gone", "b"], deleted.afterId);
    expect(restored).toEqual(list);
    expect(restored![0]).toBe(a);
    expect(restored![1]).toBe(b);
  });

  it.each<[string, string | null, string[]]>([
    ["after the card listed before it, also among cards of its millisecond", "a", ["a", "b", "c", "d"]],
    ["by its time, when it was first and a card made before it is listed now", null, ["a", "c", "b", "d"]],
    ["by its time, when the card before it is gone", "x", ["a", "c", "b", "d"]],
    ["by its time, when the card before it no longer fits its time", "d", ["a", "c", "b", "d"]],
  ])("comes back %s", (_name, afterId, expected) => {
    const without = [a, makeCard("c", { createdAt: 2 }), d];
    const back = withRestoredCard(without, makeCard("b", { createdAt: 2 }), [], afterId);
    expect(ids(back)).toEqual(expected);
  });

  it("comes back first, when it was first", () => {
    expect(ids(withRestoredCard([makeCard("c", { createdAt: 2 }), d], makeCard("b", { createdAt: 2 }), [], null))).toEqual(["b", "c", "d"]);
  });

  it("is not listed twice when the list holds it already", () => {
    expect(withRestoredCard(list, b, ["c"], "a")).toBeNull();
  });
});

describe("a list read again", () => {
  const copy = (cards: Card[]) => cards.map((card) => ({ ...card }));

  it.each<[string, Card[], (Card | "new")[] | "held"]>([
    ["nothing changed: the list held", copy(list), "held"],
    ["one card changed: only that one is new", copy(list).map((card) => (card.id === "c" ? { ...card, color: "blue" } : card)), [a, b, "new", d]],
    ["a card gone from the middle: the later ones are kept", copy([a, c, d]), [a, c, d]],
    ["a card come back in the middle", copy([a, makeCard("x", { createdAt: 1 }), b, c, d]), [a, "new", b, c, d]],
    ["only a modification time changed", copy(list).map((card) => (card.id === "a" ? { ...card, modifiedAt: 7 } : card)), ["new", b, c, d]],
  ])("%s", (_name, next, expected) => {
    const shared = shareCards(list, next) as Card[];
    if (expected === "held") expect(shared).toBe(list);
    else expected.forEach((want, i) => (want === "new" ? expect(shared[i]).toBe(next[i]) : expect(shared[i]).toBe(want)));
  });

  it.each<[string, unknown, unknown]>([
    ["nothing held", undefined, list],
    ["not a list of cards", ["cached"], ["other"]],
  ])("%s: the new answer as it is", (_name, held, next) => {
    expect(shareCards(held, next)).toBe(next);
  });

  it("keeps the unchanged cards' objects in the cached list after a deletion in the middle", () => {
    const client = new QueryClient();
    const { queryKey, structuralSharing } = queries.cards("n1");
    client.setQueryDefaults(queryKey, { structuralSharing });
    client.setQueryData(queryKey, list);
    client.setQueryData(queryKey, copy([a, c, d]));
    const held = client.getQueryData<Card[]>(queryKey)!;
    expect(held[1]).toBe(c);
    expect(held[2]).toBe(d);
  });
});
