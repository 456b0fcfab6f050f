// The summary shown before a filing: what will be filed where, what stays,
// and why some books cannot be read for chapters.
import { Button } from "../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import { planSummary, type FilingPlan } from "./chapter_plan";

export interface FileByChapterDialogProps {
  plan: FilingPlan | null;
  running: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function FileByChapterDialog({ plan, running, onConfirm, onCancel }: FileByChapterDialogProps) {
  const summary = plan ? planSummary(plan) : null;
  return (
    <Dialog open={plan !== null} onOpenChange={(open) => !open && !running && onCancel()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>File cards by chapter</DialogTitle>
          <DialogDescription>{summary?.headline}</DialogDescription>
        </DialogHeader>
        {plan && summary && (
          <div className="flex max-h-[50vh] flex-col gap-3 overflow-y-auto text-sm">
            {plan.buckets.length > 0 && (
              <ul className="flex flex-col gap-1" aria-label="Chapters">
                {plan.buckets.map((bucket) => (
                  <li key={bucket.key} className="flex items-center gap-2">
                    <span className="min-w-0 flex-1 truncate">{bucket.heading}</span>
                    <span className="shrink-0 text-muted-foreground">{bucket.cards.length}</span>
                    <span className="shrink-0 rounded bg-muted px-1.5 text-[11px] text-muted-foreground">{bucket.destination ? "existing" : "new"}</span>
                  </li>
                ))}
              </ul>
            )}
            {summary.duplicatesLine && <p>{summary.duplicatesLine}</p>}
            {summary.unplacedLine && <p className="text-muted-foreground">{summary.unplacedLine}</p>}
            {plan.problems.map((problem, i) => (
              <p key={i} className="text-muted-foreground">
                {problem}
              </p>
            ))}
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={running} onClick={onCancel}>
            {summary?.cancelLabel}
          </Button>
          {summary?.confirmLabel && (
            <Button disabled={running} onClick={onConfirm}>
              {running ? "Filing…" : summary.confirmLabel}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
