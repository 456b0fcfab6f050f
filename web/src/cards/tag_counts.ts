// The tags of a notebook's card-tag pairs with how many cards carry each:
// most used first, then by name.
import type { CardTag } from "../ipc/records";

export interface TagCount {
  name: string;
  count: number;
}

// The order `localeCompare` gives, at a fraction of its cost per call: a
// notebook with thousands of tags sorts them on every change of its pairs.
const byName = new Intl.Collator().compare;

export function tagCounts(pairs: readonly CardTag[]): TagCount[] {
  const counts = new Map<string, number>();
  for (const pair of pairs) counts.set(pair.name, (counts.get(pair.name) ?? 0) + 1);
  return [...counts]
    .map(([name, count]) => ({ name, count }))
    .sort((a, b) => b.count - a.count || byName(a.name, b.name));
}
