import { describe, expect, it } from "vitest";
import { moveAmongSiblings, nextSortOrder, sortSiblings, type Sibling } from "./sort_order";

const sib = (id: string, sortOrder: number, createdAt = 0): Sibling => ({ id, sortOrder, createdAt });

/** The sibling ids in order after applying the changes. */
function orderAfter(siblings: Sibling[], changes: { id: string; to: number }[]): string[] {
  const moved = siblings.map((s) => ({ ...s, sortOrder: changes.find((c) => c.id === s.id)?.to ?? s.sortOrder }));
  return sortSiblings(moved).map((s) => s.id);
}

describe("next sort order", () => {
  it.each([
    [[], 1],
    [[{ sortOrder: -5 }], 1],
    [[{ sortOrder: 2 }, { sortOrder: 7.5 }], 8.5],
  ])("%j gives %d", (siblings, expected) => {
    expect(nextSortOrder(siblings)).toBe(expected);
  });
});

describe("move among siblings", () => {
  const three = [sib("a", 1), sib("b", 2), sib("c", 3)];
  it.each([
    ["b", "up", [{ id: "b", from: 2, to: 0 }]],
    ["c", "up", [{ id: "c", from: 3, to: 1.5 }]],
    ["a", "down", [{ id: "a", from: 1, to: 2.5 }]],
    ["b", "down", [{ id: "b", from: 2, to: 4 }]],
    ["a", "up", []],
    ["c", "down", []],
  ] as const)("%s %s with distinct orders", (id, direction, expected) => {
    expect(moveAmongSiblings(three, id, direction)).toEqual(expected);
  });

  it.each([
    [[sib("a", 1, 1), sib("b", 1, 2), sib("c", 1, 3)], "c", "up", ["a", "c", "b"]],
    [[sib("a", 1, 1), sib("b", 1, 2), sib("c", 1, 3)], "a", "down", ["b", "a", "c"]],
    [[sib("a", 1, 1), sib("b", 1, 2)], "b", "up", ["b", "a"]],
    [[sib("a", 5, 1), sib("b", 5, 2), sib("c", 9, 3)], "b", "up", ["b", "a", "c"]],
  ] as const)("equal sort orders still move the card (%#)", (siblings, id, direction, expected) => {
    const changes = moveAmongSiblings([...siblings], id, direction);
    expect(changes.length).toBeGreaterThan(0);
    expect(orderAfter([...siblings], changes)).toEqual(expected);
  });
});
