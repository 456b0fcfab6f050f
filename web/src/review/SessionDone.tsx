// The end of a session: what was done, and the way back to the chooser.
import { PartyPopper, RefreshCw } from "lucide-react";
import type { ReviewStats } from "../ipc";
import { Button } from "../ui/button";
import type { ReviewSession } from "./use_review_session";

export function SessionDone({ session, stats }: { session: ReviewSession; stats: ReviewStats | undefined }) {
  const count = session.reviewedCount;
  return (
    <div className="mx-auto flex w-full max-w-md flex-col items-center gap-3 px-8 py-16 text-center" data-testid="review-done">
      {count > 0 ? <PartyPopper className="size-10 text-primary" /> : <RefreshCw className="size-10 text-muted-foreground" />}
      <h2 className="text-xl font-semibold">{count > 0 ? `Session done — ${count} cards reviewed` : "Nothing due"}</h2>
      <p className="text-sm text-muted-foreground">
        {stats ? `Reviewed today: ${stats.reviewedToday} · Streak: ${stats.streakDays}d` : "Excerpts you create are scheduled with FSRS"}
      </p>
      <div className="mt-2 flex gap-2">
        {session.canUndo && (
          <Button variant="outline" size="sm" disabled={session.undoing} onClick={() => void session.undo()}>
            Undo last rating
          </Button>
        )}
        <Button size="sm" onClick={session.leave}>
          Back to review
        </Button>
      </div>
    </div>
  );
}
