// The review screen (route /review): the chooser, then one card at a time
// with FSRS ratings, undo, Later, editing and the jump to the card's source.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import { queries } from "../ipc";
import { DeckChooser } from "./DeckChooser";
import { EditCardDialog } from "./EditCardDialog";
import { ReviewCardView } from "./ReviewCardView";
import { reviewKeyAction } from "./review_keys";
import { useReviewStats, useTagDecks } from "./review_data";
import { deckName } from "./review_texts";
import { SessionDone } from "./SessionDone";
import { useReviewSession, type ReviewSession } from "./use_review_session";

function useReviewKeys(session: ReviewSession, openEdit: () => void): void {
  const latest = useRef({ session, openEdit });
  latest.current = { session, openEdit };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { session: s, openEdit: edit } = latest.current;
      const hit = reviewKeyAction(event, { canUndo: s.canUndo, hasCard: s.current !== null, revealed: s.revealed, rating: s.rating });
      if (!hit) return;
      if (hit.prevent) event.preventDefault();
      const { action } = hit;
      if (action.kind === "undo") void s.undo();
      else if (action.kind === "reveal") s.reveal();
      else if (action.kind === "later") s.later();
      else if (action.kind === "edit") edit();
      else {
        const choice = s.choices.find((c) => c.rating === action.rating);
        if (choice) void s.rate(choice);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
}

export function ReviewScreen() {
  const session = useReviewSession();
  const stats = useReviewStats();
  const tagDecks = useTagDecks();
  const notebooks = useQuery(queries.notebooks());
  const navigate = useNavigate();
  const [editing, setEditing] = useState(false);
  useReviewKeys(session, () => setEditing(true));

  const jumpToSource = () => {
    const card = session.current?.card;
    if (!card) return;
    session.keepForReturn();
    void navigate({ to: "/notebook/$notebookId", params: { notebookId: card.notebookId }, search: { card: card.id, from: "review" } });
  };

  let body;
  if (session.phase === "choosing") body = <DeckChooser onStart={session.start} />;
  else if (session.phase === "loading")
    body = <p className="flex h-full items-center justify-center text-sm text-muted-foreground">Loading…</p>;
  else if (session.phase === "done") body = <SessionDone session={session} stats={stats.data} />;
  else
    body = (
      <ReviewCardView
        session={session}
        deckLabel={deckName(session.deck ?? { notebookId: null, tagId: null }, notebooks.data, tagDecks.data)}
        streakDays={stats.data?.streakDays ?? 0}
        onJump={jumpToSource}
        onEdit={() => setEditing(true)}
      />
    );

  return (
    <div className="h-full overflow-y-auto">
      {body}
      {editing && session.current && (
        <EditCardDialog card={session.current.card} onSave={session.saveCard} onClose={() => setEditing(false)} />
      )}
    </div>
  );
}
