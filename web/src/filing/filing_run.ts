// Carrying out a filing plan with the group commands, and the one history
// step that undoes and redoes the whole filing.
//
// The commands run one after another; a failure stops the filing where it
// is (what was done stays, and no step is made). The step holds every
// placement it needs, old and new, and reads nothing when it runs.
import type { CardWrites } from "../cards/card_writes";
import type { Card, CardPlacementInput } from "../ipc/records";
import { childrenIndex, descendantsOf } from "../cards/card_tree";
import { documentsOf, type FilingPlan } from "./chapter_plan";
import { FIRST_ROW_Y, GroupSlots, gridSlot, NewGroupColumn, type FilingMetrics } from "./filing_slots";

export interface FilingStep {
  label: string;
  apply: () => Promise<unknown>;
  revert: () => Promise<unknown>;
}

export interface FilingContext {
  /** The canvas's whole card list. */
  cards: readonly Card[];
  metrics: FilingMetrics;
  /** The box around every node on the canvas (absolute), or null when empty. */
  bounds: { right: number; top: number } | null;
  /** A node's absolute y on the canvas, if the card has a node (a frame's
   * for a group drawn as a frame). */
  nodeY: (cardId: string) => number | undefined;
  documentTitles: ReadonlyMap<string, string>;
}

export interface FilingResult {
  step: FilingStep;
  summary: string;
  /** The groups that received cards: created, reused, and those that took in a duplicate's. */
  groupIds: string[];
  filed: number;
  reused: number;
  created: number;
  merged: number;
}

type GroupWrites = Pick<CardWrites, "setGroupActive" | "setPlacements" | "createGroup">;

interface Done {
  groupId: string;
  placements: CardPlacementInput[];
  old: CardPlacementInput[];
}

export function oldPlacement(card: Card): CardPlacementInput {
  return { id: card.id, parentCardId: card.parentCardId, sortOrder: card.sortOrder, x: card.posX, y: card.posY };
}

export function filingLabel(plan: FilingPlan): string {
  return plan.cardCount > 0 ? "File " + plan.cardCount + " cards by chapter" : "Merge " + plan.duplicates.length + " duplicate chapter groups";
}

export async function fileByChapter(plan: FilingPlan, context: FilingContext, writes: GroupWrites): Promise<FilingResult> {
  const { cards, metrics } = context;
  const byId = new Map(cards.map((card) => [card.id, card]));
  const slotsByGroup = new Map<string, GroupSlots>();
  const slotsOf = (group: Card, memberIds: readonly string[]) => {
    let slots = slotsByGroup.get(group.id);
    if (!slots) {
      // Slots are relative to the frame, so members are measured from its corner.
      const origin = context.nodeY(group.id);
      const ys = origin === undefined ? [] : memberIds.map(context.nodeY).filter((y): y is number => y !== undefined).map((y) => y - origin);
      const sorts = (kids.get(group.id) ?? []).map((card) => card.sortOrder);
      slots = new GroupSlots(ys.length > 0 ? Math.max(...ys) : null, sorts.length > 0 ? Math.max(...sorts) : null, metrics);
      slotsByGroup.set(group.id, slots);
    }
    return slots;
  };
  const moveInto = (group: Card, memberIds: readonly string[], moving: readonly Card[]): CardPlacementInput[] =>
    slotsOf(group, memberIds)
      .take(moving.length)
      .map((slot, i) => ({ id: moving[i]!.id, parentCardId: group.id, sortOrder: slot.sortOrder, x: slot.x, y: slot.y }));
  const kids = childrenIndex(cards);
  const memberIdsOf = (groupId: string) => descendantsOf(groupId, kids).map((card) => card.id);

  const duplicates: Done[] = [];
  for (const { canonical, duplicate } of plan.duplicates) {
    const roots = duplicate.rootIds.map((id) => byId.get(id)).filter((card): card is Card => card !== undefined);
    const deeper = duplicate.memberIds
      .filter((id) => !duplicate.rootIds.includes(id))
      .map((id) => byId.get(id))
      .filter((card): card is Card => card !== undefined);
    const placements = [
      ...moveInto(canonical.group, memberIdsOf(canonical.group.id), roots),
      ...deeper.map((card) => ({ id: card.id, parentCardId: card.parentCardId, sortOrder: card.sortOrder, x: null, y: null })),
    ];
    const old = [...roots, ...deeper].map(oldPlacement);
    await writes.setGroupActive(duplicate.group.id, false, placements);
    duplicates.push({ groupId: duplicate.group.id, placements, old });
  }

  const reused: Done[] = [];
  for (const bucket of plan.buckets) {
    if (!bucket.destination) continue;
    const placements = moveInto(bucket.destination, memberIdsOf(bucket.destination.id), bucket.cards);
    await writes.setPlacements(placements);
    reused.push({ groupId: bucket.destination.id, placements, old: bucket.cards.map(oldPlacement) });
  }

  const column = new NewGroupColumn(context.bounds, metrics);
  const manyBooks = documentsOf(cards).length >= 2;
  const created: Done[] = [];
  for (const bucket of plan.buckets) {
    if (bucket.destination) continue;
    const members = bucket.cards.map((card, i) => ({
      id: card.id,
      parentCardId: null,
      sortOrder: i + 1,
      ...gridSlot(i, bucket.cards.length, FIRST_ROW_Y, metrics),
      attachToGroup: true,
    }));
    const bookTitle = context.documentTitles.get(bucket.documentId);
    const title = manyBooks && bookTitle ? bookTitle + " — " + bucket.heading : bucket.heading;
    const corner = column.next(bucket.cards.length);
    const group = await writes.createGroup(title, corner.x, corner.y, members);
    created.push({
      groupId: group.id,
      placements: members.map(({ attachToGroup: _attach, ...member }) => ({ ...member, parentCardId: group.id })),
      old: bucket.cards.map(oldPlacement),
    });
  }

  const step: FilingStep = {
    label: filingLabel(plan),
    apply: async () => {
      for (const done of duplicates) await writes.setGroupActive(done.groupId, false, done.placements);
      for (const done of reused) await writes.setPlacements(done.placements);
      for (const done of created) await writes.setGroupActive(done.groupId, true, done.placements);
    },
    revert: async () => {
      for (const done of [...created].reverse()) await writes.setGroupActive(done.groupId, false, done.old);
      for (const done of [...reused].reverse()) await writes.setPlacements(done.old);
      for (const done of [...duplicates].reverse()) await writes.setGroupActive(done.groupId, true, done.old);
    },
  };
  const counts = { filed: plan.cardCount, reused: reused.length, created: created.length, merged: duplicates.length };
  const receiving = [...plan.duplicates.map(({ canonical }) => canonical.group.id), ...reused.map((done) => done.groupId), ...created.map((done) => done.groupId)];
  return {
    step,
    ...counts,
    groupIds: [...new Set(receiving)],
    summary: "Filed " + counts.filed + " cards; reused " + counts.reused + " groups; created " + counts.created + "; merged " + counts.merged + " duplicates",
  };
}
