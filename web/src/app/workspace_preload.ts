// Entering a notebook: the lists its workspace reads first (the notebooks,
// the library, the images folder, the notebook's links, tags and cards) are
// asked for at once, beside the workspace's own chunk, instead of once that
// chunk has loaded and the screen mounts. A notebook of thousands of cards
// keeps the backend busy for a while, and that time now overlaps with
// fetching and starting the screen's code. The queries are the workspace's
// own, so it finds their answers (or their requests in flight) in the cache.
import type { QueryClient } from "@tanstack/react-query";
import { queries } from "../ipc";

/** Starts the workspace's first reads of `notebookId`; never waits and never
 * fails (a failed read is the workspace's to report, when it asks again). */
export function preloadWorkspace(queryClient: QueryClient, notebookId: string): void {
  // The small answers first, so that the cards' long read does not hold up
  // what the header and the panes need.
  void queryClient.prefetchQuery(queries.notebooks());
  void queryClient.prefetchQuery(queries.documents());
  void queryClient.prefetchQuery(queries.dataPaths());
  void queryClient.prefetchQuery(queries.cardLinks(notebookId));
  void queryClient.prefetchQuery(queries.tags(notebookId));
  void queryClient.prefetchQuery(queries.cards(notebookId));
}
