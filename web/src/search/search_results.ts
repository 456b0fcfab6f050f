// The search screen's result rules: how many hits are asked for and kept,
// the filters, and the grouping of page hits by document.
import type { CardSearchHit, ContentSearchHit } from "../ipc";

export const CONTENT_SHOWN = 50;
export const CARDS_SHOWN = 30;
/** One more than shown is asked for: its presence means there are more. */
export const CONTENT_LIMIT = CONTENT_SHOWN + 1;
export const CARDS_LIMIT = CARDS_SHOWN + 1;
export const MIN_QUERY = 2;
export const DEBOUNCE_MS = 250;

export interface ContentGroup {
  documentId: string;
  title: string;
  hits: ContentSearchHit[];
}

export interface ContentResults {
  groups: ContentGroup[];
  shown: number;
  more: boolean;
}

/** The best hits of the whole library, then only the chosen document's,
 * grouped by document in the order each first appears. */
export function contentResults(hits: readonly ContentSearchHit[], documentId?: string | null): ContentResults {
  const kept = hits.slice(0, CONTENT_SHOWN).filter((h) => !documentId || h.documentId === documentId);
  const groups = new Map<string, ContentGroup>();
  for (const hit of kept) {
    let group = groups.get(hit.documentId);
    if (!group) {
      group = { documentId: hit.documentId, title: hit.title, hits: [] };
      groups.set(hit.documentId, group);
    }
    group.hits.push(hit);
  }
  return { groups: [...groups.values()], shown: kept.length, more: hits.length > CONTENT_SHOWN };
}

/** A group as drawn: its first hits only, while the rest of the list waits. */
export interface DrawnGroup {
  group: ContentGroup;
  hits: ContentSearchHit[];
}

/** The groups holding the first `count` hits of the list, in order. */
export function firstHits(results: ContentResults, count: number): DrawnGroup[] {
  const drawn: DrawnGroup[] = [];
  let left = count;
  for (const group of results.groups) {
    if (left <= 0) break;
    const hits = group.hits.length <= left ? group.hits : group.hits.slice(0, left);
    drawn.push({ group, hits });
    left -= hits.length;
  }
  return drawn;
}

export interface CardResults {
  hits: CardSearchHit[];
  more: boolean;
}

export function cardResults(hits: readonly CardSearchHit[], notebookId?: string | null): CardResults {
  const kept = hits.slice(0, CARDS_SHOWN).filter((h) => !notebookId || h.card.notebookId === notebookId);
  return { hits: kept, more: hits.length > CARDS_SHOWN };
}

/** "In documents (50+)" once the answer is there. */
export function tabLabel(name: string, count: { shown: number; more: boolean } | null): string {
  return count === null ? name : `${name} (${count.shown}${count.more ? "+" : ""})`;
}
