// The review session as screen state: the deck, the queue and its stored
// copy, revealing, rating, undoing, Later and card edits. The screen only
// renders this hook's state and calls its actions.
//
// One rating and one undo are in flight at a time; the queue changes only
// once the backend has answered, so a failure leaves it as it was.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { couldNot, writeCommand, type Card, type DueCard, type ReviewSnapshot } from "../ipc";
import { toast } from "sonner";
import { ALL_DUE, reviewQueries, snapshotOf, useReviewActions, type Deck } from "./review_data";
import { currentReviewPreference } from "./review_preference";
import {
  buildQueue,
  forgetStoredSession,
  isDueListCurrent,
  isDueListFromToday,
  keepSession,
  noteReviewChange,
  resumeSession,
  reviewDayOf,
  type StoredSession,
} from "./review_session";
import { ratingChoices, type RatingChoice } from "./scheduler";

interface LastRating {
  entry: DueCard;
  snapshot: ReviewSnapshot;
  logId: string;
}

export type ReviewPhase = "choosing" | "loading" | "card" | "done";

export function useReviewSession() {
  const client = useQueryClient();
  const actions = useReviewActions();
  // The stored session is read once, at mount; a valid one starts the screen
  // straight in it (or, kept from an earlier day, in a new session of its
  // deck).
  const [initial] = useState(() => resumeSession());
  const restored = useRef<StoredSession | null>(initial?.restored ?? null);
  const startedDay = useRef(initial?.startedDay ?? reviewDayOf(Date.now()));
  const [deck, setDeck] = useState<Deck | null>(initial?.deck ?? null);
  const [queue, setQueue] = useState<DueCard[] | null>(null);
  const [reviewedCount, setReviewedCount] = useState(initial?.restored?.reviewedCount ?? 0);
  const [revealed, setRevealed] = useState(false);
  const [last, setLast] = useState<LastRating | null>(null);
  const [rating, setRating] = useState(false);
  const [undoing, setUndoing] = useState(false);
  const shownAt = useRef(Date.now());
  const busy = useRef({ rating: false, undoing: false });

  // The chooser reads the list of all due cards.
  const due = useQuery(reviewQueries.due(deck ?? ALL_DUE));
  const dueIsCurrent = due.data !== undefined && isDueListCurrent(due.dataUpdatedAt) && isDueListFromToday(due.dataUpdatedAt);
  const { refetch } = due;

  useEffect(() => {
    if (deck === null || queue !== null || due.data === undefined) return;
    if (!dueIsCurrent) {
      if (!due.isFetching) void refetch();
      return;
    }
    if (restored.current === null) startedDay.current = reviewDayOf(Date.now());
    setQueue(buildQueue(due.data, deck, restored.current, currentReviewPreference().sessionLimit));
    restored.current = null;
  }, [deck, queue, due.data, dueIsCurrent, due.isFetching, refetch]);

  useEffect(() => {
    if (deck !== null && queue !== null) keepSession(deck, queue, reviewedCount, undefined, startedDay.current);
  }, [deck, queue, reviewedCount]);

  const current = queue?.[0] ?? null;
  // Computed when the card comes up (or its record is edited), not when it
  // is rated: due times and the log refer to that moment.
  const choices = useMemo<RatingChoice[]>(() => (current ? ratingChoices(current.review, Date.now()) : []), [current]);

  const phase: ReviewPhase = deck === null ? "choosing" : queue === null ? "loading" : queue.length === 0 ? "done" : "card";

  const start = useCallback((next: Deck) => {
    forgetStoredSession();
    restored.current = null;
    setQueue(null);
    setReviewedCount(0);
    setRevealed(false);
    setLast(null);
    shownAt.current = Date.now();
    setDeck(next);
  }, []);

  const leave = useCallback(() => {
    forgetStoredSession();
    restored.current = null;
    setQueue(null);
    setDeck(null);
  }, []);

  const reveal = useCallback(() => setRevealed(true), []);

  const later = useCallback(() => {
    setQueue((q) => (q && q.length >= 2 ? [...q.slice(1), ...q.slice(0, 1)] : q));
    setRevealed(false);
    shownAt.current = Date.now();
  }, []);

  const rate = useCallback(
    async (choice: RatingChoice) => {
      if (!current || busy.current.rating) return;
      busy.current.rating = true;
      setRating(true);
      const entry = current;
      const snapshot = snapshotOf(entry.review);
      try {
        const logId = await actions.rate(entry.card.id, { ...choice.outcome, elapsedMs: Date.now() - shownAt.current });
        noteReviewChange();
        setQueue((q) => (q ? q.filter((e) => e.card.id !== entry.card.id) : q));
        setReviewedCount((n) => n + 1);
        setRevealed(false);
        setLast({ entry, snapshot, logId });
        shownAt.current = Date.now();
      } catch (error) {
        toast.error(couldNot("save review", error));
      } finally {
        busy.current.rating = false;
        setRating(false);
      }
    },
    [actions, current],
  );

  const undo = useCallback(async () => {
    if (!last || busy.current.undoing) return;
    busy.current.undoing = true;
    setUndoing(true);
    try {
      await actions.undo(last.entry.card.id, last.snapshot, last.logId);
      noteReviewChange();
      // The entry still holds the state from before its rating.
      const back = last.entry;
      setQueue((q) => [back, ...(q ?? []).filter((e) => e.card.id !== back.card.id)]);
      setReviewedCount((n) => Math.max(0, n - 1));
      setRevealed(true);
      setLast(null);
      shownAt.current = Date.now();
    } catch (error) {
      toast.error(couldNot("undo the rating", error));
    } finally {
      busy.current.undoing = false;
      setUndoing(false);
    }
  }, [actions, last]);

  /** Stores the card's title and note; rejects with the backend's text. */
  const saveCard = useCallback(
    async (card: Card, displayTitle: string, noteMd: string) => {
      const saved = await writeCommand(client, "update_card", { id: card.id, displayTitle, noteMd }, { notebookId: card.notebookId });
      setQueue((q) => (q ? q.map((e) => (e.card.id === saved.id ? { ...e, card: saved } : e)) : q));
    },
    [client],
  );

  /** Keeps the session for the way back from the card's notebook. */
  const keepForReturn = useCallback(() => {
    if (deck !== null && queue !== null) keepSession(deck, queue, reviewedCount, undefined, startedDay.current);
  }, [deck, queue, reviewedCount]);

  return {
    phase,
    deck,
    queue: queue ?? [],
    current,
    choices,
    reviewedCount,
    revealed,
    canUndo: last !== null,
    rating,
    undoing,
    start,
    leave,
    reveal,
    later,
    rate,
    undo,
    saveCard,
    keepForReturn,
  };
}

export type ReviewSession = ReturnType<typeof useReviewSession>;
