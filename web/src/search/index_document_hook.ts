// The function that extracts one document's page text and sends it for
// indexing, as the bulk run on the search screen calls it. It is the readers'
// own indexing, so a book is indexed exactly as it is shown.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { indexDocument } from "../reader/index_document";
import type { IndexOne } from "./bulk_index";

export function useSearchIndexer(): IndexOne {
  const queryClient = useQueryClient();
  return useCallback<IndexOne>((document, signal) => indexDocument(queryClient, document, signal), [queryClient]);
}
