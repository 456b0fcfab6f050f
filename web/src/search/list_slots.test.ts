import { describe, expect, it } from "vitest";
import { groupSlots, NO_SLOTS, reusedKeys, type Keyed } from "./list_slots";

const drawn = (ids: string): Keyed[] => [...ids].map((id) => ({ id, key: id.toUpperCase() }));
const counter = () => {
  let n = 0;
  return () => `new${++n}`;
};

describe("keys of a list drawn again", () => {
  it.each([
    // as drawn, the next list's ids, its keys
    ["the same items keep their keys", "abc", "abc", ["A", "B", "C"]],
    ["new items fill the elements of those that left, in order", "abc", "xyz", ["A", "B", "C"]],
    ["more new items than elements: the rest are new", "ab", "xyz", ["A", "B", "new1"]],
    ["a kept item stays, a new one before it gets a new element", "ab", "xa", ["new1", "A"]],
    ["a new one takes only an element from between the same kept items", "axb", "ayzb", ["A", "X", "new1", "B"]],
    ["a kept item is not passed over for a new one", "xab", "yb", ["X", "B"]],
    ["from nothing", "", "xy", ["new1", "new2"]],
  ])("%s", (_, before, ids, keys) => {
    expect(reusedKeys(drawn(before), [...ids], counter())).toEqual(keys);
  });

  it("a group drawn into another's element takes the elements of that group's items", () => {
    const fresh = counter();
    const first = groupSlots(NO_SLOTS, [{ id: "a", items: ["a/1", "a/2"] }], fresh);
    expect(first.keys).toEqual([{ key: "new1", items: ["new2", "new3"] }]);
    const next = groupSlots(first.after, [{ id: "b", items: ["b/7", "b/8", "b/9"] }], fresh);
    expect(next.keys).toEqual([{ key: "new1", items: ["new2", "new3", "new4"] }]);
  });
});
