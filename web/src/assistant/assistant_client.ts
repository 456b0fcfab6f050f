// The page's client of the study assistant: one function per command, the
// cached reads (keys from query_keys.ts), and the two event listeners, each
// filtered by request id. Rejections pass on unchanged: the panels decide
// how to show them. Writes that make cached reads stale go through
// writes.ts.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import {
  commands,
  listen,
  queries,
  writeCommand,
  type ChapterBinding,
  type ChapterSummaryRequest,
  type EmbedProgress,
  type EmbeddingCoverage,
  type GroundedQuestion,
  type LlmDelta,
  type SelectionQuestion,
} from "../ipc";

export const explainSelection = (question: SelectionQuestion) => commands.llm_explain({ question });
export const askQuestion = (question: GroundedQuestion) => commands.llm_ask({ question });
export const summarizeChapter = (request: ChapterSummaryRequest) => commands.summarize_chapter({ request });
export const cancelLlmRequest = (requestId: string) => commands.llm_cancel({ requestId });

export const useChatThreads = (notebookId: string | null | undefined) => useQuery(queries.llmThreads(notebookId));
export const useChatMessages = (threadId: string | null | undefined) => useQuery(queries.llmMessages(threadId));

/** A whole-book thread when `chapter` is null. */
export function createChatThread(client: QueryClient, notebookId: string, documentId: string, chapter: ChapterBinding | null) {
  const args = chapter ? { notebookId, documentId, chapter } : { notebookId, documentId };
  return writeCommand(client, "create_chat_thread", args);
}

export function deleteChatThread(client: QueryClient, notebookId: string, threadId: string) {
  return writeCommand(client, "delete_chat_thread", { threadId }, { notebookId });
}

/** Runs only while `allowed` and for a non-empty list; read again each
 * time a user of it is shown. */
export function useEmbeddingCoverage(documentIds: readonly string[], allowed = true) {
  const options = queries.llmCoverage(documentIds);
  return useQuery({ ...options, enabled: allowed && options.enabled !== false });
}

export function embedDocuments(client: QueryClient, requestId: string, documentIds: string[]): Promise<EmbeddingCoverage> {
  return writeCommand(client, "embed_documents", { requestId, documentIds });
}

export const fetchSourceIndexStates = (documentIds: string[]) => commands.source_index_states({ documentIds });

export function useSourceIndexStates(documentIds: readonly string[], allowed = true) {
  const options = queries.llmSources(documentIds);
  return useQuery({ ...options, enabled: allowed && options.enabled !== false });
}

export function clearSourceIndex(client: QueryClient, documentId: string) {
  return writeCommand(client, "clear_source_index", { documentId });
}

/** Calls back with the text of every "llm-delta" of `requestId`. The
 * listener is in place when the promise resolves (in fact already when
 * this returns); resolves to the function that stops listening. */
export function onLlmDelta(requestId: string, onText: (text: string) => void): Promise<() => void> {
  return Promise.resolve(
    listen<LlmDelta>("llm-delta", ({ payload }) => {
      if (payload?.requestId === requestId) onText(payload.text);
    }),
  );
}

/** The coverage of every "llm-embed-progress" of `requestId`. */
export function onEmbedProgress(requestId: string, onCoverage: (coverage: EmbeddingCoverage) => void): Promise<() => void> {
  return Promise.resolve(
    listen<EmbedProgress>("llm-embed-progress", ({ payload }) => {
      if (payload?.requestId === requestId) onCoverage(payload.coverage);
    }),
  );
}
