// The search parameters each route accepts. Whatever the address holds,
// a screen sees only these keys with values of the right kind; anything
// else is dropped before the screen reads it.

export type SearchTab = "cards" | "content";
export type WorkspaceView = "reader" | "map" | "split";
export type ArrivedFrom = "search" | "review";

export interface SearchScreenSearch {
  q?: string;
  tab?: SearchTab;
  document?: string;
  notebook?: string;
}

export interface DocumentSearch {
  page?: number;
  from?: ArrivedFrom;
}

export interface NotebookSearch {
  card?: string;
  doc?: string;
  view?: WorkspaceView;
  page?: number;
  from?: ArrivedFrom;
}

type Raw = Record<string, unknown>;

function nonBlank(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() !== "" ? value : undefined;
}

function nonEmpty(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

function anyString(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function finiteNumber(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function oneOf<T extends string>(choices: readonly T[]) {
  return (value: unknown): T | undefined => (choices as readonly unknown[]).includes(value) ? (value as T) : undefined;
}

const tab = oneOf<SearchTab>(["cards", "content"]);
const view = oneOf<WorkspaceView>(["reader", "map", "split"]);
const from = oneOf<ArrivedFrom>(["search", "review"]);

/** Keeps the keys whose value passed its check, in the order given. */
function kept<T extends object>(entries: [keyof T, unknown][]): T {
  const out: Partial<T> = {};
  for (const [key, value] of entries) if (value !== undefined) (out as Raw)[key as string] = value;
  return out as T;
}

export function validateSearchScreenSearch(raw: Raw): SearchScreenSearch {
  return kept<SearchScreenSearch>([
    ["q", nonBlank(raw.q)],
    ["tab", tab(raw.tab)],
    ["document", nonBlank(raw.document)],
    ["notebook", nonBlank(raw.notebook)],
  ]);
}

export function validateDocumentSearch(raw: Raw): DocumentSearch {
  return kept<DocumentSearch>([
    ["page", finiteNumber(raw.page)],
    ["from", from(raw.from)],
  ]);
}

export function validateNotebookSearch(raw: Raw): NotebookSearch {
  return kept<NotebookSearch>([
    ["card", anyString(raw.card)],
    ["doc", nonEmpty(raw.doc)],
    ["view", view(raw.view)],
    ["page", finiteNumber(raw.page)],
    ["from", from(raw.from)],
  ]);
}

/** The parameters the search screen writes: a blank query is left out,
 * `tab` only for "cards" (content is the default), and no empty filters. */
export function searchScreenParams(state: {
  query: string;
  tab: SearchTab;
  document?: string | null;
  notebook?: string | null;
}): SearchScreenSearch {
  return kept<SearchScreenSearch>([
    ["q", nonBlank(state.query)],
    ["tab", state.tab === "cards" ? "cards" : undefined],
    ["document", nonBlank(state.document)],
    ["notebook", nonBlank(state.notebook)],
  ]);
}
