// The function that extracts one document's page text and sends it for
// indexing, as the bulk run on the search screen calls it. It belongs to the
// readers, which extract text exactly as they show it; until that module is
// part of the build there is nothing to run and the bar offers no run.
import type { IndexOne } from "./bulk_index";

export const indexDocumentForSearch: IndexOne | null = null;
