// The search screen's two cached searches, keyed by the query text.
import { queryOptions } from "@tanstack/react-query";
import { commands, queryKeys } from "../ipc";
import { CARDS_LIMIT, CONTENT_LIMIT, MIN_QUERY } from "./search_results";

export const searchQueries = {
  cards: (query: string) =>
    queryOptions({
      queryKey: queryKeys.searchCards(query),
      queryFn: () => commands.search_cards({ query, limit: CARDS_LIMIT }),
      enabled: query.length >= MIN_QUERY,
    }),
  content: (query: string) =>
    queryOptions({
      queryKey: queryKeys.searchContent(query),
      queryFn: () => commands.search_document_content({ query, limit: CONTENT_LIMIT }),
      enabled: query.length >= MIN_QUERY,
    }),
};
