// The cached reads: one query-options factory per read command, with the
// freshness rules each read needs, and the query client defaults.
//
// Screens use these with useQuery / useSuspenseQuery / prefetching; a screen
// that reads with its own arguments (the search screen, the activity screen)
// builds on the keys of query_keys.ts.
import { QueryClient, queryOptions } from "@tanstack/react-query";
import { shareCards } from "./card_list_edits";
import { commands } from "./commands";
import { queryKeys } from "./query_keys";

/** No automatic retry of a failed read; data fresh for 30 s. */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: false, staleTime: 30_000 },
      mutations: { retry: false },
    },
  });
}

export const queries = {
  notebooks: () => queryOptions({ queryKey: queryKeys.notebooks(), queryFn: () => commands.list_notebooks() }),
  notebookDocuments: (notebookId: string) =>
    queryOptions({
      queryKey: queryKeys.notebookDocuments(notebookId),
      queryFn: () => commands.list_notebook_documents({ notebookId }),
    }),
  documents: () => queryOptions({ queryKey: queryKeys.documents(), queryFn: () => commands.list_documents() }),
  documentChapters: (documentId: string | null | undefined) =>
    queryOptions({
      queryKey: queryKeys.documentChapters(documentId ?? ""),
      queryFn: () => commands.list_document_chapters({ documentId: documentId ?? "" }),
      enabled: Boolean(documentId),
    }),
  // A list read again keeps the objects of the cards that did not change,
  // matched by id (the default compares place by place, all fields deep:
  // 40-50 ms at 10,000 cards, and a card gone from the middle made every
  // later card a new object).
  cards: (notebookId: string) =>
    queryOptions({
      queryKey: queryKeys.cards(notebookId),
      queryFn: () => commands.list_cards({ notebookId }),
      structuralSharing: shareCards,
    }),
  cardLinks: (notebookId: string) =>
    queryOptions({ queryKey: queryKeys.cardLinks(notebookId), queryFn: () => commands.list_card_links({ notebookId }) }),
  tags: (notebookId: string) =>
    queryOptions({ queryKey: queryKeys.tags(notebookId), queryFn: () => commands.list_notebook_tags({ notebookId }) }),
  canvasViews: (notebookId: string) =>
    queryOptions({
      queryKey: queryKeys.canvasViews(notebookId),
      queryFn: () => commands.list_canvas_views({ notebookId }),
    }),
  reviewDue: (notebookId: string | null, tagId: string | null) =>
    queryOptions({
      queryKey: queryKeys.reviewDue(notebookId, tagId),
      queryFn: () => commands.list_due_cards({ notebookId, tagId }),
      refetchOnMount: "always",
    }),
  reviewStats: () =>
    queryOptions({ queryKey: queryKeys.reviewStats(), queryFn: () => commands.review_stats(), refetchOnMount: "always" }),
  reviewTagDecks: () =>
    queryOptions({
      queryKey: queryKeys.reviewTagDecks(),
      queryFn: () => commands.list_tag_decks(),
      refetchOnMount: "always",
    }),
  reviewState: (cardId: string) =>
    queryOptions({ queryKey: queryKeys.reviewState(cardId), queryFn: () => commands.get_review_state({ cardId }) }),
  activityRange: (dayOffsetMs: number, fromDay: number, toDay: number) =>
    queryOptions({
      queryKey: queryKeys.activityRange(fromDay, toDay),
      queryFn: () => commands.reading_activity({ dayOffsetMs, fromDay, toDay }),
    }),
  activityDay: (dayOffsetMs: number, day: number | null) =>
    queryOptions({
      queryKey: queryKeys.activityDay(day ?? 0),
      queryFn: () => commands.reading_day_detail({ dayOffsetMs, day: day ?? 0 }),
      enabled: day !== null,
    }),
  llmSettings: () =>
    queryOptions({ queryKey: queryKeys.llmSettings(), queryFn: () => commands.llm_settings(), staleTime: Infinity }),
  llmModels: (preset?: string | null) =>
    queryOptions({
      queryKey: queryKeys.llmModels(preset),
      queryFn: () => commands.llm_models({ preset: preset ? preset : null }),
    }),
  llmThreads: (notebookId: string | null | undefined) =>
    queryOptions({
      queryKey: queryKeys.llmThreads(notebookId ?? ""),
      queryFn: () => commands.list_chat_threads({ notebookId: notebookId ?? "" }),
      enabled: Boolean(notebookId),
    }),
  llmMessages: (threadId: string | null | undefined) =>
    queryOptions({
      queryKey: queryKeys.llmMessages(threadId ?? ""),
      queryFn: () => commands.list_chat_messages({ threadId: threadId ?? "" }),
      enabled: Boolean(threadId),
    }),
  llmCoverage: (documentIds: readonly string[]) =>
    queryOptions({
      queryKey: queryKeys.llmCoverage(documentIds),
      queryFn: () => commands.embedding_coverage({ documentIds: [...documentIds] }),
      refetchOnMount: "always",
      enabled: documentIds.length > 0,
    }),
  llmSources: (documentIds: readonly string[]) =>
    queryOptions({
      queryKey: queryKeys.llmSources(documentIds),
      queryFn: () => commands.source_index_states({ documentIds: [...documentIds] }),
      refetchOnMount: "always",
      enabled: documentIds.length > 0,
    }),
  dataPaths: () =>
    queryOptions({ queryKey: queryKeys.dataPaths(), queryFn: () => commands.get_data_paths(), staleTime: Infinity }),
  /** The command palette's search: the text as typed, no limit. */
  cardSearch: (query: string, open: boolean) =>
    queryOptions({
      queryKey: queryKeys.cardSearch(query),
      queryFn: () => commands.search_cards({ query }),
      enabled: open,
    }),
  health: () => queryOptions({ queryKey: queryKeys.health(), queryFn: () => commands.health_check() }),
};
