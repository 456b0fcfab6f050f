// The cache keys of the page's cached command reads.
//
// The first element names the data, the rest identify it; invalidation
// matches by prefix, so a key made without its identifying part (for example
// `queryKeys.cards()`) stands for every entry of that kind. Components never
// write keys inline: they come from here or from a screen's own factory built
// on these.
export type Key = readonly unknown[];

function sortedCopy(ids: readonly string[]): string[] {
  return [...ids].sort();
}

function scoped<P extends string>(name: P, id: string | undefined): readonly [P] | readonly [P, string] {
  return id === undefined ? ([name] as const) : ([name, id] as const);
}

export const queryKeys = {
  notebooks: () => ["notebooks"] as const,
  notebookDocuments: (notebookId?: string) => scoped("notebook-documents", notebookId),
  documents: () => ["documents"] as const,
  /** No read of its own: the prefix of one document's chapter list. */
  document: (documentId: string) => ["documents", documentId] as const,
  documentChapters: (documentId: string) => ["documents", documentId, "chapters"] as const,
  cards: (notebookId?: string) => scoped("cards", notebookId),
  cardLinks: (notebookId?: string) => scoped("card-links", notebookId),
  tags: (notebookId?: string) => scoped("tags", notebookId),
  canvasViews: (notebookId?: string) => scoped("canvas-views", notebookId),
  /** Without arguments: every due list. */
  reviewDue: (...filter: [] | [notebookId: string | null, tagId: string | null]) =>
    filter.length === 0 ? (["review-due"] as const) : (["review-due", filter[0] ?? "all", filter[1] ?? "any"] as const),
  reviewStats: () => ["review-stats"] as const,
  reviewTagDecks: () => ["review-tag-decks"] as const,
  reviewState: (cardId: string) => ["review-state", cardId] as const,
  /** Every activity read: the prefix a recorded reading slice makes stale. */
  activity: () => ["activity"] as const,
  activityRange: (fromDay: number, toDay: number) => ["activity", "range", fromDay, toDay] as const,
  activityDay: (day: number) => ["activity", "day", day] as const,
  llmSettings: () => ["llm", "settings"] as const,
  /** Without a preset: the active settings' list, and the prefix of all. */
  llmModels: (preset?: string | null) => (preset ? (["llm", "models", preset] as const) : (["llm", "models"] as const)),
  /** Without a notebook: every notebook's thread list. */
  llmThreads: (notebookId?: string) =>
    notebookId === undefined ? (["llm", "threads"] as const) : (["llm", "threads", notebookId] as const),
  llmMessages: (threadId: string) => ["llm", "messages", threadId] as const,
  /** The same set of documents in any order shares one entry. */
  llmCoverage: (documentIds?: readonly string[]) =>
    documentIds === undefined ? (["llm", "coverage"] as const) : (["llm", "coverage", sortedCopy(documentIds)] as const),
  llmSources: (documentIds?: readonly string[]) =>
    documentIds === undefined ? (["llm", "sources"] as const) : (["llm", "sources", sortedCopy(documentIds)] as const),
  dataPaths: () => ["data-paths"] as const,
  /** The command palette's card search. */
  cardSearch: (query: string) => ["card-search", query] as const,
  /** The search screen's two result lists. */
  searchCards: (query: string) => ["search-cards", query] as const,
  /** Without a query: every content search. */
  searchContent: (query?: string) => scoped("search-content", query),
  /** The backend status line. */
  health: () => ["health"] as const,
};
