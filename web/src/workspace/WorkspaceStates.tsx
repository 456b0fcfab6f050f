// What the workspace shows instead of its panes: while the notebook's
// documents and cards load, when either failed, and when the notebook has
// neither a source nor a card yet.
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";

export function WorkspaceLoading() {
  return (
    <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">
      <Spinner /> Loading workspace…
    </div>
  );
}

export function WorkspaceLoadError({ onRetry }: { onRetry: () => void }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 text-sm">
      <p>Could not load this workspace</p>
      <Button variant="outline" onClick={onRetry}>
        Retry
      </Button>
    </div>
  );
}

export function EmptyWorkspace({ importing, onImport, libraryHasMore }: { importing: boolean; onImport: () => void; libraryHasMore: boolean }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 px-8 text-center">
      <h2 className="text-lg font-semibold">This notebook has no source yet</h2>
      <p className="max-w-md text-sm text-muted-foreground">
        {libraryHasMore
          ? "Add a source from your library with the Sources button in the top bar, or import a new PDF or EPUB. Excerpts you make live in this notebook."
          : "Import a PDF or EPUB to read here. Excerpts you make live in this notebook and become a mind map and flashcards."}
      </p>
      <Button onClick={onImport} disabled={importing}>
        {importing ? "Importing…" : "Import a document"}
      </Button>
    </div>
  );
}
