// The line at the top of the assistant panel that says how many passages of
// the open source can be found by meaning, with an "Index" action whose
// progress counts up live. Leaving the panel during a run does not stop the
// run; its invalidations still refresh the cached coverage.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { toast } from "sonner";
import { newRequestId, operationFailed, type EmbeddingCoverage } from "../ipc";
import { useLlmSettings } from "../assistant_settings/provider_settings";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { embedDocuments, onEmbedProgress, useEmbeddingCoverage } from "./assistant_client";
import { chosenEmbeddingModel } from "../assistant_settings/source_index";

export function CoverageBar({ documentIds }: { documentIds: string[] }) {
  const client = useQueryClient();
  const settings = useLlmSettings().data;
  const model = settings ? chosenEmbeddingModel(settings) : "";
  const coverage = useEmbeddingCoverage(documentIds, model !== "");
  const [live, setLive] = useState<EmbeddingCoverage | null>(null);

  if (!settings) return null;
  if (model === "") return <p className="text-xs text-faint">No embedding model — passages are found by word only.</p>;
  if (!coverage.data) return null;
  if (coverage.data.chunks === 0) {
    return (
      <div className="flex items-center gap-2 text-xs text-muted-foreground">
        <p className="flex-1">No indexed text here yet. Open each source once — the Sources button shows what each one is missing.</p>
        <Button variant="outline" size="xs" disabled={coverage.isFetching} onClick={() => void coverage.refetch()}>
          {coverage.isFetching && <Spinner className="size-3" />}
          Check again
        </Button>
      </div>
    );
  }
  const shown = live ?? coverage.data;
  if (live === null && shown.embedded >= shown.chunks) return null;

  const index = async () => {
    const requestId = newRequestId();
    setLive(coverage.data ?? null);
    const stop = await onEmbedProgress(requestId, setLive);
    try {
      await embedDocuments(client, requestId, documentIds);
    } catch (error) {
      toast.error(operationFailed("indexing", error));
    } finally {
      stop();
      setLive(null);
    }
  };

  return (
    <div data-testid="coverage-bar" className="flex items-center gap-2 text-xs text-muted-foreground">
      <span className="flex-1">{shown.embedded + " of " + shown.chunks + " passages searchable by meaning"}</span>
      {live !== null ? (
        <Spinner label="Indexing" className="size-3.5" />
      ) : (
        <Button variant="outline" size="xs" onClick={() => void index()}>
          Index
        </Button>
      )}
    </div>
  );
}
