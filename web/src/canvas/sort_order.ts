// Sibling order arithmetic: the sort order of a new last child, and moving a
// card one place up or down among its siblings.
//
// A move takes the mean of its new neighbours' sort orders. Equal sort
// orders (two cards created with the same number, or a mean that no longer
// fits between two close numbers) would leave the card where it was, so in
// that case the siblings are renumbered 1, 2, 3… in their new order and the
// whole renumbering is one change.

export interface Sibling {
  id: string;
  sortOrder: number;
  createdAt: number;
}

/** 1 + the largest sort order among the siblings, never below 1. */
export function nextSortOrder(siblings: readonly { sortOrder: number }[]): number {
  let largest = 0;
  for (const sibling of siblings) if (sibling.sortOrder > largest) largest = sibling.sortOrder;
  return largest + 1;
}

/** Siblings by sort order, then creation time, then id. */
export function sortSiblings<T extends Sibling>(siblings: readonly T[]): T[] {
  return [...siblings].sort(
    (a, b) => a.sortOrder - b.sortOrder || a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
}

export interface SortChange {
  id: string;
  from: number;
  to: number;
}

/** The sort-order changes that move `id` one place up or down; empty when
 * it is already first (up) or last (down), or not among the siblings. */
export function moveAmongSiblings(siblings: readonly Sibling[], id: string, direction: "up" | "down"): SortChange[] {
  const sorted = sortSiblings(siblings);
  const index = sorted.findIndex((sibling) => sibling.id === id);
  if (index < 0) return [];
  const target = direction === "up" ? index - 1 : index + 1;
  if (target < 0 || target >= sorted.length) return [];
  const moving = sorted[index]!;
  const rest = sorted.filter((sibling) => sibling.id !== id);
  // In `rest`, the card goes before the sibling now at `target` (up) or
  // after the sibling at `index` (down, which is `target` in the full list).
  const before = direction === "up" ? rest[target - 1] : rest[index];
  const after = direction === "up" ? rest[target] : rest[index + 1];
  let wanted: number;
  if (before && after) wanted = (before.sortOrder + after.sortOrder) / 2;
  else if (before) wanted = before.sortOrder + 1;
  else wanted = after!.sortOrder - 1;
  const fits = (!before || wanted > before.sortOrder) && (!after || wanted < after.sortOrder);
  if (fits) return wanted === moving.sortOrder ? [] : [{ id, from: moving.sortOrder, to: wanted }];

  const order = [...rest];
  order.splice(target, 0, moving);
  const changes: SortChange[] = [];
  order.forEach((sibling, i) => {
    if (sibling.sortOrder !== i + 1) changes.push({ id: sibling.id, from: sibling.sortOrder, to: i + 1 });
  });
  return changes;
}
