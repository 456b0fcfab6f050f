// The wording of failure notices.
//
// A failed call is shown as "Could not " + the action in words + ": " + the
// backend's text, unchanged; a few long operations have their own prefix.
// The rejection is always the backend's string and is never parsed.
import { toast } from "sonner";
import { describeFailure } from "./transport";

/** Operations whose failure notices have their own prefix (page texts). */
export const FAILURE_PREFIXES = {
  import: "Import failed: ",
  backup: "Backup failed: ",
  restore: "Restore failed: ",
  export: "Export failed: ",
  indexing: "Indexing stopped: ",
  readAloud: "Read aloud: ",
} as const;

export type PrefixedOperation = keyof typeof FAILURE_PREFIXES;

/** The text of a rejection, whatever was thrown. */
export function rejectionText(error: unknown): string {
  return describeFailure(error);
}

/** "Could not rename: invalid input: …" */
export function couldNot(action: string, error: unknown): string {
  return "Could not " + action + ": " + rejectionText(error);
}

/** "Import failed: …" and the other prefixed operations. */
export function operationFailed(operation: PrefixedOperation, error: unknown): string {
  return FAILURE_PREFIXES[operation] + rejectionText(error);
}

/** Shows "Could not {action}: {text}" as an error notice. */
export function notifyCouldNot(action: string, error: unknown): void {
  toast.error(couldNot(action, error));
}

/** Shows a prefixed failure; `retry` adds a "Retry" action (import, backup,
 * restore). */
export function notifyOperationFailed(operation: PrefixedOperation, error: unknown, retry?: () => void): void {
  toast.error(operationFailed(operation, error), retry ? { action: { label: "Retry", onClick: retry } } : undefined);
}
