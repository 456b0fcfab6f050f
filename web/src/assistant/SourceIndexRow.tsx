// The index row under one source in the workspace's sources popover: what
// the assistant can do with it, "Index" when vectors are missing, and the
// actions menu (embed again, or have the text read on next opening). A run
// goes on when the popover closes; its invalidations refresh the lists.
import { useQueryClient } from "@tanstack/react-query";
import { MoreHorizontal, RefreshCw } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { newRequestId, rejectionText, type SourceIndexState } from "../ipc";
import { useLlmSettings } from "../assistant_settings/provider_settings";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuShortcut, DropdownMenuTrigger } from "../ui/menu";
import { Spinner } from "../ui/spinner";
import { clearSourceIndex, embedDocuments, onEmbedProgress } from "./assistant_client";
import { chosenEmbeddingModel, deriveSourceIndexState, describeSourceIndexState } from "../assistant_settings/source_index";

type Busy = "embed" | "clear" | null;

export function SourceIndexRow({ source, className }: { source: SourceIndexState; className?: string }) {
  const client = useQueryClient();
  const settings = useLlmSettings().data;
  const model = settings ? chosenEmbeddingModel(settings) : "";
  const label = describeSourceIndexState(deriveSourceIndexState(source, model));
  const [busy, setBusy] = useState<Busy>(null);
  const [progress, setProgress] = useState<string | null>(null);

  const index = async () => {
    const requestId = newRequestId();
    setBusy("embed");
    const stop = await onEmbedProgress(requestId, (coverage) => setProgress(coverage.embedded + " of " + coverage.chunks));
    try {
      await embedDocuments(client, requestId, [source.documentId]);
    } catch (error) {
      toast.error("Could not index “" + source.title + "”: " + rejectionText(error));
    } finally {
      stop();
      setBusy(null);
      setProgress(null);
    }
  };

  const clear = async () => {
    setBusy("clear");
    try {
      await clearSourceIndex(client, source.documentId);
      toast("“" + source.title + "” will be read again when you open it");
    } catch (error) {
      toast.error("Could not clear the index: " + rejectionText(error));
    } finally {
      setBusy(null);
    }
  };

  return (
    <div data-testid="source-index-row" className={cn("flex items-center gap-1.5 text-xs", className)}>
      <div className="min-w-0 flex-1">
        <p className="truncate text-muted-foreground">{busy === "embed" ? (progress ?? "Indexing…") : label.text}</p>
        {label.detail && busy === null && <p className="text-faint">{label.detail}</p>}
      </div>
      {busy !== null ? (
        <Spinner label="Working" className="size-3.5" />
      ) : (
        <>
          {label.actionable && (
            <Button variant="outline" size="xs" onClick={() => void index()}>
              <RefreshCw />
              Index
            </Button>
          )}
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon-xs" aria-label={"Index actions for " + source.title} title={"Index actions for " + source.title}>
                <MoreHorizontal />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem disabled={model === ""} onSelect={() => void index()}>
                Recompute vectors
                <DropdownMenuShortcut>seconds</DropdownMenuShortcut>
              </DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void clear()}>
                Read the source again
                <DropdownMenuShortcut>on next open</DropdownMenuShortcut>
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        </>
      )}
    </div>
  );
}
