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

export function useReaderDeleteUndo({ writes, allCards, selectedId, setSelectedId, readerOnly }: ReaderDeleteInputs) {
  const lastDeleted = useRef<{ card: Card; childIds: string[]; wasSelected: boolean } | null>(null);
  // The card being restored: a second undo of it while the first runs is ignored.
  const restoring = useRef<string | null>(null);

  const restoreDeleted = () => {
    const last = lastDeleted.current;
    if (!last || restoring.current === last.card.id) return;
    restoring.current = last.card.id;
    void writes
      .restoreCard(last.card.id, last.childIds)
      .then(() => {
        if (lastDeleted.current === last) lastDeleted.current = null;
        if (last.wasSelected) setSelectedId(last.card.id);
      })
      .catch((error) => toast.error("Could not restore: " + rejectionText(error)))
      .finally(() => (restoring.current = null));
  };

  useEffect(() => {
    if (!readerOnly) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isUndoShortcut(event) || isInteractiveTarget(event.target)) return;
      event.preventDefault();
      restoreDeleted();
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
    lastDeleted.current = { card, childIds, wasSelected };
    toast("Card deleted", {
      description: readerOnly ? "Press Ctrl+Z to restore" : undefined,
      action: { label: "Undo", onClick: restoreDeleted },
    });
  };

  return deleteFromReader;
}
