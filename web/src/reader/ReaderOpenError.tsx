// What a reader shows in place of the book when its stored file cannot be
// opened (a damaged book, or one taken in before the import tested its
// content): that it failed, and the reader library's own reason, so the
// reader never waits on a spinner that cannot end.
import { CircleAlert } from "lucide-react";
import { rejectionText } from "../ipc";

export const OPEN_FAILED_TEXT = "This document could not be opened.";

/** The reason shown for a failed opening, from whatever the reader threw. */
export function openFailureReason(error: unknown): string {
  return rejectionText(error) || "unknown error";
}

export function ReaderOpenError({ reason }: { reason: string }) {
  return (
    <section role="alert" data-testid="reader-open-error" className="flex max-w-lg items-start gap-3 p-6">
      <CircleAlert className="mt-0.5 size-5 shrink-0 text-destructive" />
      <div className="min-w-0">
        <p className="text-sm font-medium">{OPEN_FAILED_TEXT}</p>
        <p className="mt-1 text-sm break-words text-muted-foreground">{reason}</p>
      </div>
    </section>
  );
}
