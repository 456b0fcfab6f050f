// The undoable changes of the canvas as history steps. Each builder takes
// the values before and after the change and closes over them, so a step
// never reads the card list when it runs; each answers null when the change
// would do nothing.
import type { CardWrites } from "../cards";
import type { Card, CardPlacementInput } from "../ipc/records";
import type { HistoryStep } from "./history";
import type { Point } from "./layout";

export interface PositionChange {
  id: string;
  /** The stored position before; null when the card had none. */
  from: Point | null;
  to: Point | null;
}

const samePoint = (a: Point | null, b: Point | null) => (a === null ? b === null : b !== null && a.x === b.x && a.y === b.y);

export const storedPosition = (card: Card): Point | null =>
  card.posX !== null && card.posY !== null ? { x: card.posX, y: card.posY } : null;

/** "Move card", "Move group", "Move N cards" and the align labels. */
export function positionStep(writes: CardWrites, label: string, changes: PositionChange[], onApplied?: () => void): HistoryStep | null {
  const moved = changes.filter((change) => !samePoint(change.from, change.to));
  if (moved.length === 0) return null;
  const send = (pick: (change: PositionChange) => Point | null, callback?: () => void) =>
    Promise.all(moved.map((change) => {
      const at = pick(change);
      return writes.setCardPosition(change.id, at?.x ?? null, at?.y ?? null, callback);
    }));
  return {
    label,
    apply: () => send((change) => change.to, onApplied),
    revert: () => send((change) => change.from),
  };
}

export interface Placement {
  parentCardId: string | null;
  sortOrder: number;
  x: number | null;
  y: number | null;
}

export const placementOf = (card: Card): Placement => ({
  parentCardId: card.parentCardId,
  sortOrder: card.sortOrder,
  x: card.posX,
  y: card.posY,
});

const samePlacement = (a: Placement, b: Placement) =>
  a.parentCardId === b.parentCardId && a.sortOrder === b.sortOrder && a.x === b.x && a.y === b.y;

export interface ReparentChange {
  id: string;
  from: Placement;
  to: Placement;
}

/** "Reparent card", "Indent card", "Move card up" and the other moves in
 * the tree; several changes (a renumbering) apply one after another. */
export function reparentStep(writes: CardWrites, label: string, changes: ReparentChange[], onApplied?: () => void): HistoryStep | null {
  const real = changes.filter((change) => !samePlacement(change.from, change.to));
  if (real.length === 0) return null;
  const send = async (pick: (change: ReparentChange) => Placement, reverse: boolean, callback?: () => void) => {
    const list = reverse ? [...real].reverse() : real;
    for (const change of list) {
      const at = pick(change);
      await writes.reparentCard({ id: change.id, parentCardId: at.parentCardId, sortOrder: at.sortOrder, x: at.x, y: at.y }, callback);
    }
  };
  return {
    label,
    apply: () => send((change) => change.to, false, onApplied),
    revert: () => send((change) => change.from, true),
  };
}

export function addLinkStep(writes: CardWrites, from: string, to: string): HistoryStep {
  return {
    label: "Add link",
    apply: () => writes.addLink(from, to, null),
    revert: () => writes.removeLink(from, to),
  };
}

export function removeLinkStep(writes: CardWrites, from: string, to: string, oldLabel: string | null): HistoryStep {
  return {
    label: "Remove link",
    apply: () => writes.removeLink(from, to),
    revert: () => writes.addLink(from, to, oldLabel),
  };
}

export function relabelLinkStep(writes: CardWrites, label: string, from: string, to: string, oldLabel: string | null, next: string | null): HistoryStep {
  return {
    label,
    apply: () => writes.addLink(from, to, next),
    revert: () => writes.addLink(from, to, oldLabel),
  };
}

/** Around a step that removes the selected card or the focused branch: the
 * caller's hooks clear and bring them back. */
export interface Guard {
  before: () => void;
  restore: () => void;
}

const guarded = (run: () => Promise<unknown>, guard?: Guard) => async () => {
  guard?.before();
  try {
    await run();
  } catch (error) {
    guard?.restore();
    throw error;
  }
};

export function deleteCardStep(writes: CardWrites, card: Card, childIds: string[], guard?: Guard): HistoryStep {
  return {
    label: "Delete card",
    apply: guarded(() => writes.deleteCard(card.id), guard),
    revert: async () => {
      await writes.restoreCard(card.id, childIds);
      guard?.restore();
    },
  };
}

/** "Create card", recorded after the card was made. */
export function createCardStep(writes: CardWrites, id: string): HistoryStep {
  return {
    label: "Create card",
    apply: () => writes.restoreCard(id, []),
    revert: () => writes.deleteCard(id),
  };
}

/** Group on and off: "Delete group" (apply turns it off) and "Group cards"
 * (apply turns it on), each with both sets of placements. */
export function groupActiveStep(
  writes: CardWrites,
  label: "Delete group" | "Group cards",
  groupId: string,
  off: CardPlacementInput[],
  on: CardPlacementInput[],
  guard?: Guard,
): HistoryStep {
  const turnOff = () => writes.setGroupActive(groupId, false, off);
  const turnOn = () => writes.setGroupActive(groupId, true, on);
  if (label === "Delete group") {
    return {
      label,
      apply: guarded(turnOff, guard),
      revert: async () => {
        await turnOn();
        guard?.restore();
      },
    };
  }
  return { label, apply: turnOn, revert: turnOff };
}
