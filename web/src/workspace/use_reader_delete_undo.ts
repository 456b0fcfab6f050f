// Deleting a card from the reader, with the notice's Undo and, in
// reader-only view, Ctrl+Z: the map's own history is not on screen there,
// so the workspace keeps the card last deleted from the reader to bring it
// back with its direct children.
import { useEffect, useRef } from "react";
import { toast } from "sonner";
import type { CardWrites } from "../cards";
import { rejectionText } from "../ipc";
import type { Card } from "../ipc/records";
import { isInteractiveTarget, isUndoShortcut } from "../lib/keys";

export interface ReaderDeleteInputs {
  writes: CardWrites;
  /** The notebook's cards, unfiltered: the children to give back. */
  allCards: Card[];
  selectedId: string | null;
  setSelectedId: (id: string | null) => void;
  readerOnly: boolean;
}

interface Deleted {
  card: Card;
  childIds: string[];
  wasSelected: boolean;
  restored: boolean;
}

export function useReaderDeleteUndo({ writes, allCards, selectedId, setSelectedId, readerOnly }: ReaderDeleteInputs) {
  const lastDeleted = useRef<Deleted | null>(null);
  // The cards being restored: a second undo of one while the first runs is ignored.
  const restoring = useRef(new Set<string>());

  // Each notice's Undo brings back the card that notice was for, even when
  // another card was deleted after it; Ctrl+Z brings back the last one.
  const restore = (deleted: Deleted | null) => {
    if (!deleted || deleted.restored || restoring.current.has(deleted.card.id)) return;
    restoring.current.add(deleted.card.id);
    void writes
      .restoreCard(deleted.card.id, deleted.childIds)
      .then(() => {
        deleted.restored = true;
        if (lastDeleted.current === deleted) lastDeleted.current = null;
        if (deleted.wasSelected) setSelectedId(deleted.card.id);
      })
      .catch((error) => toast.error("Could not restore: " + rejectionText(error)))
      .finally(() => restoring.current.delete(deleted.card.id));
  };

  useEffect(() => {
    if (!readerOnly) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isUndoShortcut(event) || isInteractiveTarget(event.target)) return;
      event.preventDefault();
      restore(lastDeleted.current);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  });

  const deleteFromReader = async (card: Card) => {
    try {
      await writes.deleteCard(card.id);
    } catch (error) {
      toast.error("Could not delete: " + rejectionText(error));
      return;
    }
    const wasSelected = selectedId === card.id;
    if (wasSelected) setSelectedId(null);
    const childIds = allCards.filter((c) => c.parentCardId === card.id).map((c) => c.id);
    const deleted: Deleted = { card, childIds, wasSelected, restored: false };
    lastDeleted.current = deleted;
    toast("Card deleted", {
      description: readerOnly ? "Press Ctrl+Z to restore" : undefined,
      action: { label: "Undo", onClick: () => restore(deleted) },
    });
  };

  return deleteFromReader;
}
