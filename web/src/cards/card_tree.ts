// Walks over a notebook's card tree as the page holds it: children by parent
// and every descendant of a card. Stored parent ids can form a loop, so every
// walk stops at a card it has already seen.
import type { Card } from "../ipc/records";

/** Cards by parent id, in list order. */
export function childrenIndex(cards: readonly Card[]): Map<string, Card[]> {
  const index = new Map<string, Card[]>();
  for (const card of cards) {
    if (card.parentCardId === null) continue;
    let group = index.get(card.parentCardId);
    if (!group) index.set(card.parentCardId, (group = []));
    group.push(card);
  }
  return index;
}

/** Every descendant of a card, breadth first; a parent loop is walked once. */
export function descendantsOf(rootId: string, kids: ReadonlyMap<string, readonly Card[]>): Card[] {
  const out: Card[] = [];
  const seen = new Set<string>([rootId]);
  const queue = [...(kids.get(rootId) ?? [])];
  for (let i = 0; i < queue.length; i++) {
    const card = queue[i]!;
    if (seen.has(card.id)) continue;
    seen.add(card.id);
    out.push(card);
    queue.push(...(kids.get(card.id) ?? []));
  }
  return out;
}
