// The page's review data: cached reads of due lists, tag decks, statistics
// and one card's review state, and the three review writes with what each
// makes stale. The review screen, the card editor and the notebook list use
// these so they stay consistent with one another.
//
// Cache keys (ipc/query_keys.ts): ["review-due", notebook id or "all",
// tag id or "any"], ["review-stats"], ["review-tag-decks"],
// ["review-state", card id]. Which keys each write invalidates is
// ipc/writes.ts's table: suspension replaces the card's state and refreshes
// every due list, the statistics, the tag decks and the notebook list; a
// rating and an undo the statistics, the tag decks and the notebook list
// (their due counts), never the due lists.
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { queries, writeCommand, type ReviewOutcome, type ReviewSnapshot, type ReviewState } from "../ipc";

/** A review deck: every due card, a notebook's, a tag's (or both). */
export interface Deck {
  notebookId: string | null;
  tagId: string | null;
}

export const ALL_DUE: Deck = { notebookId: null, tagId: null };

/** The state a rating is undone to. */
export function snapshotOf(state: ReviewState): ReviewSnapshot {
  return {
    state: state.state,
    due: state.due,
    stability: state.stability,
    difficulty: state.difficulty,
    reps: state.reps,
    lapses: state.lapses,
    lastReview: state.lastReview,
  };
}

export const reviewQueries = {
  /** Read again on every mount of a reader, whatever its age. */
  due: (deck: Deck = ALL_DUE) => queries.reviewDue(deck.notebookId, deck.tagId),
  /** Read again on every mount. */
  tagDecks: () => queries.reviewTagDecks(),
  /** Read again on every mount. */
  stats: () => queries.reviewStats(),
  state: (cardId: string) => queries.reviewState(cardId),
};

export const useDueCards = (deck: Deck = ALL_DUE) => useQuery(reviewQueries.due(deck));
export const useTagDecks = () => useQuery(reviewQueries.tagDecks());
export const useReviewStats = () => useQuery(reviewQueries.stats());
export const useReviewState = (cardId: string) => useQuery(reviewQueries.state(cardId));

/** The review writes against one query client. Each rejects with the
 * backend's text, which the caller shows. A suspension resolves once the
 * data it makes stale has been read again (where shown); a rating and an
 * undo as soon as the backend has answered, the counts following behind. */
export function reviewActions(client: QueryClient) {
  return {
    /** Answers the card's new review state. */
    setSuspended: (cardId: string, suspended: boolean) => writeCommand(client, "set_review_suspended", { cardId, suspended }),
    /** Answers the id of the review log row, for undoing. */
    rate: (cardId: string, outcome: ReviewOutcome) => writeCommand(client, "apply_review", { cardId, outcome }),
    undo: (cardId: string, previous: ReviewSnapshot, logId: string) =>
      writeCommand(client, "revert_review", { cardId, previous, logId }),
  };
}

export type ReviewActions = ReturnType<typeof reviewActions>;

export function useReviewActions(): ReviewActions {
  const client = useQueryClient();
  return useMemo(() => reviewActions(client), [client]);
}
