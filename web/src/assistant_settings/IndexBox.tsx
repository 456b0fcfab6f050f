// The library-wide index box of the Assistant settings: how many passages of
// all sources are embedded with the chosen model, and a button that embeds
// the sources still missing vectors, with live progress. Hidden until the
// documents and their index states are known, and when there are none.
import { useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { operationFailed, queries, startRequest, writeCommand, type EmbeddingCoverage } from "../ipc";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { sourcesNeedingVectors } from "./source_index";
import { indexButtonLabel, indexSummary } from "./index_summary";

export function IndexBox({ model }: { model: string }) {
  const queryClient = useQueryClient();
  const documents = useQuery(queries.documents());
  const documentIds = useMemo(() => (documents.data ?? []).map((document) => document.id), [documents.data]);
  const states = useQuery(queries.llmSources(documentIds));
  // null: no run; "starting": before the first report.
  const [progress, setProgress] = useState<EmbeddingCoverage | "starting" | null>(null);

  if (!states.data || documentIds.length === 0 || states.data.length === 0) return null;
  const summary = indexSummary(states.data, model);
  const toEmbed = sourcesNeedingVectors(states.data, model);

  const run = () => {
    setProgress("starting");
    const request = startRequest(
      "llm-embed-progress",
      (event) => setProgress(event.coverage),
      (requestId) =>
        writeCommand(queryClient, "embed_documents", { requestId, documentIds: toEmbed.map((state) => state.documentId) }),
    );
    request.result
      .catch((error: unknown) => toast.error(operationFailed("indexing", error)))
      .finally(() => setProgress(null));
  };

  return (
    <div data-testid="index-box" className="flex flex-col gap-2 rounded-lg border border-border bg-muted/40 px-3 py-2.5 text-sm">
      <p>{summary.line}</p>
      {summary.alsoStored && <p className="text-xs text-muted-foreground">{summary.alsoStored}</p>}
      {progress !== null ? (
        <p className="flex items-center gap-2 text-muted-foreground">
          <Spinner />
          {progress === "starting" ? "Starting…" : `${progress.embedded} of ${progress.chunks}`}
        </p>
      ) : (
        toEmbed.length > 0 && (
          <div>
            <Button variant="outline" size="sm" onClick={run}>
              {indexButtonLabel(toEmbed.length)}
            </Button>
          </div>
        )
      )}
    </div>
  );
}
