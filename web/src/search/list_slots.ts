// The keys of a result list drawn again for another answer, chosen so that
// as few elements as possible are built anew and none is moved.
//
// An item both answers hold keeps its key, so its element stays. A new item
// takes the key of an item that left from between the same two kept items,
// in order: React then fills the element in where it stands, changing its
// text instead of taking one element down and building another, and the
// browser lays out the new text without styling new elements. A kept item
// is never passed over for this: React would move it, and the browser
// styles and lays out a moved element as if it were new. An item with no
// key to take gets a new one.

export interface Keyed {
  /** What the item is (a document, a page of it). */
  id: string;
  /** The React key of the element that shows it. */
  key: string;
}

/** The key of each of `ids` (in order, no repeats), given the list as drawn
 * (`before`); `fresh` makes a key that no element of the list has. */
export function reusedKeys(before: readonly Keyed[], ids: readonly string[], fresh: () => string): string[] {
  const wanted = new Set(ids);
  const oldIndex = new Map<string, number>();
  before.forEach((item, index) => {
    if (wanted.has(item.id)) oldIndex.set(item.id, index);
  });
  // For each position, the old place of the next kept item from there on:
  // a key taken before it must come from before it.
  const bound: number[] = new Array<number>(ids.length);
  let next = before.length;
  for (let i = ids.length - 1; i >= 0; i--) {
    next = oldIndex.get(ids[i]!) ?? next;
    bound[i] = next;
  }
  const keys: string[] = [];
  let from = 0;
  ids.forEach((id, i) => {
    const at = oldIndex.get(id);
    if (at !== undefined) {
      keys.push(before[at]!.key);
      from = Math.max(from, at + 1);
      return;
    }
    while (from < bound[i]! && oldIndex.has(before[from]!.id)) from++;
    keys.push(from < bound[i]! ? before[from++]!.key : fresh());
  });
  return keys;
}

/** A list of groups as drawn: each group's key and what it shows, and the
 * keyed items of each group, by the group's key. */
export interface DrawnSlots {
  groups: readonly Keyed[];
  items: ReadonlyMap<string, readonly Keyed[]>;
}

export const NO_SLOTS: DrawnSlots = { groups: [], items: new Map() };

/** The keys of groups of items (each a group id with its item ids) drawn
 * after `before`: a group's items take the keys of the items its element
 * showed, whichever group that was. Answers the keys, and the slots as they
 * will be once drawn. */
export function groupSlots(
  before: DrawnSlots,
  groups: readonly { id: string; items: readonly string[] }[],
  fresh: () => string,
): { keys: { key: string; items: string[] }[]; after: DrawnSlots } {
  const groupKeys = reusedKeys(
    before.groups,
    groups.map((g) => g.id),
    fresh,
  );
  const items = new Map<string, Keyed[]>();
  const keys = groups.map((group, g) => {
    const key = groupKeys[g]!;
    const itemKeys = reusedKeys(before.items.get(key) ?? [], group.items, fresh);
    items.set(
      key,
      group.items.map((id, i) => ({ id, key: itemKeys[i]! })),
    );
    return { key, items: itemKeys };
  });
  return { keys, after: { groups: groups.map((g, i) => ({ id: g.id, key: groupKeys[i]! })), items } };
}
