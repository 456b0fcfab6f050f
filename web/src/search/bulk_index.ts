// Indexing every document that is not yet searchable, one after another.
// The text extraction is passed in; this runner only orders the work,
// reports progress, counts failures and stops when asked.
import type { Document } from "../ipc";

export type IndexOne = (document: Document, signal: AbortSignal) => Promise<void>;

export interface BulkProgress {
  complete: number;
  total: number;
  current: Document | null;
}

export interface BulkOutcome {
  failed: number;
  /** True when the run was stopped before its end. */
  aborted: boolean;
}

export function unindexed(documents: readonly Document[]): Document[] {
  return documents.filter((d) => d.contentIndexedAt === null);
}

/** Indexes `documents` in order. A failing document is counted and logged
 * and the next one follows; an abort stops before the next document (the
 * indexing function checks the signal before sending its pages). */
export async function runBulkIndex(
  documents: readonly Document[],
  indexOne: IndexOne,
  signal: AbortSignal,
  onProgress: (progress: BulkProgress) => void,
): Promise<BulkOutcome> {
  let failed = 0;
  let complete = 0;
  for (const document of documents) {
    if (signal.aborted) return { failed, aborted: true };
    onProgress({ complete, total: documents.length, current: document });
    try {
      await indexOne(document, signal);
    } catch (error) {
      if (signal.aborted) return { failed, aborted: true };
      failed++;
      console.error("Could not index " + document.title, error);
    }
    complete++;
    onProgress({ complete, total: documents.length, current: null });
  }
  return { failed, aborted: signal.aborted };
}

export function bulkNotice(failed: number): { warning: boolean; text: string } {
  return failed > 0
    ? { warning: true, text: `Indexed with ${failed} source failure${failed === 1 ? "" : "s"}` }
    : { warning: false, text: "All sources are searchable" };
}
