// What the content result list draws for an answer, given what it drew for
// the one before: the groups and hits with the keys of their elements.
//
// An answer's frame should carry as little as it can, since the user waits
// for it: a screenful of hits (see `firstScreen`), drawn where possible into
// the elements of hits that left (see `groupSlots`), and below it only the
// hits whose elements stay, each showing its old snippet until the rest of
// the list follows, once that frame is out. The groups of the list before
// that come after everything drawn now stay too, as they were, until then:
// they are below the window, and taking a long list down (hundreds of
// elements) is work that frame need not do.
import type { ContentSearchHit } from "../ipc";
import type { FirstScreen } from "./first_screen";
import { groupSlots, type DrawnSlots } from "./list_slots";
import type { ContentGroup, ContentResults, DrawnGroup } from "./search_results";

/** A hit as drawn: what it is, its element's key, and what it shows. */
export interface HitRow {
  id: string;
  key: string;
  hit: ContentSearchHit;
}

/** A group as drawn. */
export interface GroupRow {
  key: string;
  group: ContentGroup;
  hits: HitRow[];
  /** After the first screen: it skips its layout until near the view. A
   * group kept from the list before stays as it was drawn: the first screen
   * is counted from where the list begins, which the list's first answer
   * cannot know, and restyling a group that is drawn already only costs. */
  later: boolean;
}

/** What each hit of a document's group is: the document's page (a page is
 * one hit, but a repeat still is a hit of its own). */
export function hitIds(documentId: string, hits: readonly ContentSearchHit[]): string[] {
  const seen = new Set<string>();
  return hits.map((hit) => {
    let id = `${documentId}/${hit.page}`;
    for (let n = 2; seen.has(id); n++) id = `${documentId}/${hit.page}:${n}`;
    seen.add(id);
    return id;
  });
}

/** Each hit on screen as drawn, by its id. */
export function shownHits(rows: readonly GroupRow[]): Map<string, ContentSearchHit> {
  return new Map(rows.flatMap((row) => row.hits.map((h) => [h.id, h.hit] as const)));
}

/** The first step of drawing an answer: how many hits, a screenful and
 * then on through the hits on screen already (kept, they cost next to
 * nothing; taking them down to draw them again later would), and whether a
 * kept hit below the screenful shows another snippet now. */
export function firstStep(
  results: ContentResults,
  screenful: number,
  shown: ReadonlyMap<string, ContentSearchHit>,
): { count: number; stale: boolean } {
  let count = 0;
  let stale = false;
  for (const group of results.groups) {
    const ids = hitIds(group.documentId, group.hits);
    for (let i = 0; i < ids.length; i++) {
      const before = shown.get(ids[i]!);
      if (count >= screenful) {
        if (!before) return { count, stale };
        if (before.snippet !== group.hits[i]!.snippet) stale = true;
      }
      count++;
    }
  }
  return { count, stale };
}

function slotsOf(rows: readonly GroupRow[]): DrawnSlots {
  return {
    groups: rows.map((row) => ({ id: row.group.documentId, key: row.key })),
    items: new Map(rows.map((row) => [row.key, row.hits.map(({ id, key }) => ({ id, key }))])),
  };
}

export interface RowsToDraw {
  /** The groups drawn as they were last time. */
  before: readonly GroupRow[];
  /** The groups of the answer to draw now, in order. */
  drawn: readonly DrawnGroup[];
  screen: FirstScreen;
  /** Whether this is the answer's first step: the kept hits below the
   * screenful keep their snippets, and the groups after them stay. */
  partial: boolean;
  fresh: () => string;
}

/** The groups to draw: the answer's, then in its first step the groups
 * drawn before after the last of those whose elements it takes or keeps. */
export function drawRows({ before, drawn, screen, partial, fresh }: RowsToDraw): GroupRow[] {
  const shown = shownHits(before);
  const ids = drawn.map(({ group, hits }) => hitIds(group.documentId, hits));
  const slots = groupSlots(
    slotsOf(before),
    drawn.map(({ group }, g) => ({ id: group.documentId, items: ids[g]! })),
    fresh,
  );
  const drawnBefore = new Map(before.map((row) => [row.key, row]));
  let count = 0;
  const rows = drawn.map(({ group, hits }, g): GroupRow => {
    const keys = slots.keys[g]!;
    const kept = drawnBefore.get(keys.key);
    return {
      key: keys.key,
      group,
      later: kept?.group.documentId === group.documentId ? kept.later : g >= screen.groups,
      hits: hits.map((hit, i) => {
        const id = ids[g]![i]!;
        const below = count++ >= screen.hits;
        return { id, key: keys.items[i]!, hit: partial && below ? (shown.get(id) ?? hit) : hit };
      }),
    };
  });
  if (!partial) return rows;
  const taken = new Set(rows.map((row) => row.key));
  let last = -1;
  before.forEach((row, i) => {
    if (taken.has(row.key)) last = i;
  });
  return [...rows, ...before.slice(last + 1)];
}
