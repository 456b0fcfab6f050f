// The FSRS scheduler of the page: one instance for the whole page, fuzz and
// short-term steps off, everything else at the library's defaults. It turns a
// stored review state into the library's card, computes the four rating
// choices of the card in front of the user, and writes interval texts.
//
// States (New 0, Learning 1, Review 2, Relearning 3) and ratings (Again 1 …
// Easy 4) are the library's integers, stored by the backend unchanged.
import { fsrs, type Card as FsrsCard, type Grade } from "ts-fsrs";
import type { ReviewOutcome, ReviewState } from "../ipc";

const DAY_MS = 86_400_000;

export const scheduler = fsrs({ enable_fuzz: false, enable_short_term: false });

export type RatingNumber = 1 | 2 | 3 | 4;

export const RATING_LABELS: Record<RatingNumber, string> = { 1: "Again", 2: "Hard", 3: "Good", 4: "Easy" };

/** One of the four answers for the current card, computed when it came up. */
export interface RatingChoice {
  rating: RatingNumber;
  label: string;
  interval: string;
  /** Sent with `elapsedMs` filled in at the moment of rating. */
  outcome: Omit<ReviewOutcome, "elapsedMs">;
}

/** The library's card for a stored state, reviewed at `reviewAt`. */
export function toSchedulerCard(review: ReviewState, reviewAt: number): FsrsCard {
  const last = review.lastReview;
  const days = (ms: number) => Math.max(0, ms / DAY_MS);
  return {
    due: new Date(review.due),
    stability: review.stability,
    difficulty: review.difficulty,
    reps: review.reps,
    lapses: review.lapses,
    state: review.state,
    last_review: last === null ? undefined : new Date(last),
    elapsed_days: last === null ? 0 : days(reviewAt - last),
    scheduled_days: last === null ? 0 : days(review.due - last),
    learning_steps: 0,
  };
}

/** The four choices, Again to Easy, for a review at `reviewAt`. */
export function ratingChoices(review: ReviewState, reviewAt: number): RatingChoice[] {
  const card = toSchedulerCard(review, reviewAt);
  const now = new Date(reviewAt);
  return ([1, 2, 3, 4] as const).map((rating) => {
    const { card: next, log } = scheduler.next(card, now, rating as Grade);
    const due = next.due.getTime();
    return {
      rating,
      label: RATING_LABELS[rating],
      interval: intervalText(due - reviewAt),
      outcome: {
        state: next.state,
        due,
        stability: next.stability,
        difficulty: next.difficulty,
        reps: next.reps,
        lapses: next.lapses,
        rating,
        // Dates become ISO-8601 UTC text through the standard serialisation.
        fsrsLog: JSON.stringify(log),
      },
    };
  });
}

/** Rounds to the nearest integer, halves upward. */
const round = (x: number) => Math.floor(x + 0.5);

/** "<1m", "30m", "5h", "3d", "2mo", "1y" for a span in milliseconds. */
export function intervalText(spanMs: number): string {
  const minutes = spanMs / 60_000;
  if (minutes < 1) return "<1m";
  const m = round(minutes);
  if (m < 60) return `${m}m`;
  const h = round(m / 60);
  if (h < 24) return `${h}h`;
  const d = round(h / 24);
  if (d < 30) return `${d}d`;
  const o = round(d / 30);
  if (o < 12) return `${o}mo`;
  return `${round(o / 12)}y`;
}
