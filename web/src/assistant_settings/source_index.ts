// How far each source is prepared for the assistant, derived from its
// `SourceIndexState` and the chosen embedding model: the six index states,
// which sources still need vectors, and which other models have vectors
// stored. Pure functions; the panels and the settings screen render them.
import type { LlmSettingsView, SourceIndexState } from "../ipc";

export type DerivedIndexState =
  | { kind: "unread" }
  | { kind: "noText" }
  | { kind: "keywordOnly"; chunks: number }
  | { kind: "unembedded"; chunks: number; otherModels: string[] }
  | { kind: "embedding"; chunks: number; embedded: number }
  | { kind: "ready"; chunks: number; model: string };

/** The model vectors are stored and counted under: the setting trimmed,
 * and only while the assistant is on (the backend counts the same way). */
export function chosenEmbeddingModel(settings: Pick<LlmSettingsView, "enabled" | "embeddingModel">): string {
  return settings.enabled ? settings.embeddingModel.trim() : "";
}

/** First match wins; `model` is empty when none is chosen. */
export function deriveSourceIndexState(state: SourceIndexState, model: string): DerivedIndexState {
  if (state.contentIndexedAt === null) return { kind: "unread" };
  if (state.chunks === 0) return { kind: "noText" };
  if (model === "") return { kind: "keywordOnly", chunks: state.chunks };
  if (state.embedded >= state.chunks) return { kind: "ready", chunks: state.chunks, model };
  if (state.embedded === 0) {
    return { kind: "unembedded", chunks: state.chunks, otherModels: state.models.filter((name) => name !== model) };
  }
  return { kind: "embedding", chunks: state.chunks, embedded: state.embedded };
}

/** Every model with stored vectors other than the chosen one, once each, sorted. */
export function otherEmbeddingModels(states: readonly SourceIndexState[], model: string): string[] {
  const names = new Set(states.flatMap((state) => state.models).filter((name) => name !== model));
  return [...names].sort();
}

/** The sources an indexing run would embed, in their given order; none
 * while no model is chosen. */
export function sourcesNeedingVectors(states: readonly SourceIndexState[], model: string): SourceIndexState[] {
  if (model === "") return [];
  return states.filter((state) => {
    const kind = deriveSourceIndexState(state, model).kind;
    return kind === "unembedded" || kind === "embedding";
  });
}

/** How a derived state reads in the sources popover and the settings. */
export interface IndexStateLabel {
  text: string;
  detail?: string;
  /** Whether indexing would change anything. */
  actionable: boolean;
}

export function describeSourceIndexState(state: DerivedIndexState): IndexStateLabel {
  switch (state.kind) {
    case "unread":
      return { text: "Not indexed", detail: "Open it once to read its text", actionable: false };
    case "noText":
      return { text: "No text layer", detail: "A scan without OCR — there is nothing to ask about", actionable: false };
    case "keywordOnly":
      return {
        text: state.chunks + " passages · found by word only",
        detail: "Choose an embedding model in Settings to search by meaning",
        actionable: false,
      };
    case "unembedded":
      return {
        text: state.chunks + " passages · no vectors",
        detail:
          state.otherModels.length > 0
            ? "Already embedded with " + state.otherModels.join(", ") + " — switching back to one of those needs no re-indexing"
            : undefined,
        actionable: true,
      };
    case "embedding":
      return { text: state.chunks + " passages · " + state.embedded + " embedded", actionable: true };
    case "ready":
      return { text: state.chunks + " passages · " + state.model, actionable: false };
  }
}
