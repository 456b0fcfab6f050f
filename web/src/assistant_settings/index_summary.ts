// The text of the settings screen's index box: how many sources and passages
// the library has, how many are embedded with the chosen model, how many
// sources were never read, and which other models have vectors stored.
import type { SourceIndexState } from "../ipc";
import { otherEmbeddingModels } from "./source_index";

export interface IndexSummary {
  line: string;
  /** "Also stored, ready if you switch back: …"; null when no other model has vectors. */
  alsoStored: string | null;
}

export function indexSummary(states: readonly SourceIndexState[], model: string): IndexSummary {
  const passages = states.reduce((sum, state) => sum + state.chunks, 0);
  const embedded = states.reduce((sum, state) => sum + state.embedded, 0);
  let line = `${states.length} sources · ${passages} passages`;
  line += model === "" ? " · found by word only" : ` · ${embedded} embedded with ${model}`;
  const unread = states.filter((state) => state.contentIndexedAt === null).length;
  if (unread > 0) line += ` · ${unread} not read yet`;
  const others = otherEmbeddingModels(states, model);
  return { line, alsoStored: others.length > 0 ? "Also stored, ready if you switch back: " + others.join(", ") : null };
}

/** "Index 1 source", "Index 3 sources". */
export function indexButtonLabel(count: number): string {
  return count === 1 ? "Index 1 source" : `Index ${count} sources`;
}
