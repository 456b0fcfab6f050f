// Reading what a filing plan needs from the backend: the chapter list of
// every document of the card list (through the cached chapter query) and,
// in one call, the index states of all of them.
import type { QueryClient } from "@tanstack/react-query";
import { queries } from "../ipc/queries";
import type { Card, DocumentSection, SourceIndexState } from "../ipc/records";
import { documentsOf } from "./chapter_plan";

export interface ChapterReadings {
  chapters: Map<string, DocumentSection[]>;
  indexStates: SourceIndexState[];
  documentTitles: Map<string, string>;
}

/** Rejects with the backend's text when any read fails. */
export async function readChapters(client: QueryClient, cards: readonly Card[]): Promise<ChapterReadings> {
  const ids = documentsOf(cards);
  const [lists, indexStates, library] = await Promise.all([
    Promise.all(ids.map((id) => client.fetchQuery(queries.documentChapters(id)))),
    ids.length > 0 ? client.fetchQuery({ ...queries.llmSources(ids), staleTime: 0 }) : Promise.resolve([]),
    client.fetchQuery(queries.documents()),
  ]);
  return {
    chapters: new Map(ids.map((id, i) => [id, lists[i]!])),
    indexStates,
    documentTitles: new Map(library.map((document) => [document.id, document.title])),
  };
}
