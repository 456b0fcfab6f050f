// The card editor a reader opens over its page: for an excerpt clicked in
// the book, or for a card just captured with its editor asked for. The
// reader keeps which card is open and where; edits and deletion go through
// the workspace, like every other change a reader makes to a card.
import { useCallback, useEffect, useRef, useState } from "react";
import { CardEditPopover } from "../cards";
import type { Card } from "../ipc/records";
import type { ScreenPoint } from "../lib/screen_point";
import type { CardChanges } from "./reader_contract";

export interface ReaderEditing {
  /** The card as it was when the editor opened; a fresher copy from the
   * reader's card list wins once the list holds it. */
  card: Card;
  point: ScreenPoint;
}

/** Which card the reader's editor shows, if any. A card that was in the
 * list and has left it (deleted on the map, filtered away) closes the
 * editor; a card just created is shown before the list has caught up. */
export function useReaderCardEditor(cards: readonly Card[]) {
  const [editing, setEditing] = useState<ReaderEditing | null>(null);
  const listed = useRef(false);
  const fresh = editing ? cards.find((c) => c.id === editing.card.id) : undefined;

  useEffect(() => {
    if (!editing) return;
    if (fresh) listed.current = true;
    else if (listed.current) setEditing(null);
  }, [editing, fresh]);

  const openEditor = useCallback((card: Card, point: ScreenPoint) => {
    listed.current = false;
    setEditing({ card, point });
  }, []);
  const closeEditor = useCallback(() => setEditing(null), []);
  const shown = useRef(editing);
  shown.current = editing;
  /** A press outside that the popover cannot see (inside a book frame):
   * closes the editor shown now once the press has moved the focus, so the
   * field it leaves is saved first; an editor the same click opened stays. */
  const dismissSoon = useCallback(() => {
    const pressed = shown.current;
    if (!pressed) return;
    setTimeout(() => setEditing((now) => (now === pressed ? null : now)), 0);
  }, []);

  return { editing: editing ? { card: fresh ?? editing.card, point: editing.point } : null, openEditor, closeEditor, dismissSoon };
}

/** One overlay at a time: the editor gives way whenever the reader's
 * selection popover shows. A press inside a book frame never reaches the
 * editor's own outside-click handling, so this is how a new selection in an
 * e-book closes it. */
export function useEditorGivesWay(popoverShown: boolean, closeEditor: () => void) {
  useEffect(() => {
    if (popoverShown) closeEditor();
  }, [popoverShown, closeEditor]);
}

export interface ReaderCardEditorProps {
  editing: ReaderEditing | null;
  notebookId: string;
  onEditCard: (card: Card, changes: CardChanges) => void;
  onDeleteCard: (card: Card) => void;
  onClose: () => void;
}

export function ReaderCardEditor({ editing, notebookId, onEditCard, onDeleteCard, onClose }: ReaderCardEditorProps) {
  if (!editing) return null;
  const { card, point } = editing;
  return (
    <CardEditPopover
      // Another card, or the same one clicked again elsewhere, starts a
      // fresh editor with that card's own saved text.
      key={card.id + "@" + point.x + "," + point.y}
      card={card}
      notebookId={notebookId}
      point={point}
      onSave={(patch) => onEditCard(card, patch)}
      onDelete={() => {
        onClose();
        onDeleteCard(card);
      }}
      onClose={onClose}
    />
  );
}
