// The search screen's index bar: how many sources are searchable, and a
// run that indexes the rest one by one. Leaving the screen stops the run
// silently.
import { useQueryClient } from "@tanstack/react-query";
import { memo, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { queryKeys, type Document } from "../ipc";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { bulkNotice, runBulkIndex, unindexed, type BulkProgress, type IndexOne } from "./bulk_index";

// Drawn again only when the documents change, not with each answer of the
// search around it.
export const IndexBar = memo(function IndexBar({ documents, indexOne }: { documents: readonly Document[]; indexOne: IndexOne | null }) {
  const client = useQueryClient();
  const [progress, setProgress] = useState<BulkProgress | null>(null);
  const controller = useRef<AbortController | null>(null);
  useEffect(() => () => controller.current?.abort(), []);

  const todo = unindexed(documents);
  const searchable = documents.length - todo.length;

  const run = async () => {
    if (!indexOne || controller.current) return;
    const abort = new AbortController();
    controller.current = abort;
    setProgress({ complete: 0, total: todo.length, current: null });
    const outcome = await runBulkIndex(todo, indexOne, abort.signal, setProgress);
    if (outcome.aborted) return;
    controller.current = null;
    setProgress(null);
    await Promise.all([
      client.invalidateQueries({ queryKey: queryKeys.documents() }),
      client.invalidateQueries({ queryKey: queryKeys.searchContent() }),
    ]);
    const notice = bulkNotice(outcome.failed);
    if (notice.warning) toast.warning(notice.text);
    else toast.success(notice.text);
  };

  return (
    <div className="flex items-center justify-between gap-3 rounded-lg border border-border bg-card px-4 py-2 text-sm" data-testid="index-bar">
      <span className="min-w-0 truncate text-muted-foreground">
        {searchable} of {documents.length} sources searchable
        {progress && progress.current && ` · ${progress.complete} / ${progress.total} · ${progress.current.title}`}
      </span>
      {todo.length > 0 && indexOne && (
        <Button variant="outline" size="sm" disabled={progress !== null} onClick={() => void run()}>
          {progress ? (
            <>
              <Spinner />
              Indexing…
            </>
          ) : (
            `Index ${todo.length} sources`
          )}
        </Button>
      )}
    </div>
  );
});
