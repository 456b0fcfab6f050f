import { describe, expect, it } from "vitest";
import type { SourceIndexState } from "../ipc";
import {
  chosenEmbeddingModel,
  deriveSourceIndexState,
  describeSourceIndexState,
  otherEmbeddingModels,
  sourcesNeedingVectors,
  type DerivedIndexState,
} from "./source_index";

const source = (fields: Partial<SourceIndexState>): SourceIndexState => ({
  documentId: "d",
  title: "T",
  contentIndexedAt: 1,
  chunks: 10,
  embedded: 0,
  models: [],
  ...fields,
});

describe("derived index states", () => {
  it.each([
    ["never read, whatever its counts", { contentIndexedAt: null, chunks: 5, embedded: 5 }, "m", { kind: "unread" }],
    ["read without text", { chunks: 0 }, "m", { kind: "noText" }],
    ["no model chosen", { chunks: 120 }, "", { kind: "keywordOnly", chunks: 120 }],
    ["all embedded", { embedded: 10 }, "m", { kind: "ready", chunks: 10, model: "m" }],
    ["more embedded than chunks", { embedded: 12 }, "m", { kind: "ready", chunks: 10, model: "m" }],
    ["vectors of other models only", { models: ["b", "m", "a"] }, "m", { kind: "unembedded", chunks: 10, otherModels: ["b", "a"] }],
    ["partly embedded", { embedded: 4, models: ["m", "x"] }, "m", { kind: "embedding", chunks: 10, embedded: 4 }],
  ])("%s", (_case, fields, model, expected) => {
    expect(deriveSourceIndexState(source(fields), model)).toEqual(expected);
  });
});

describe("sources needing vectors and other models", () => {
  const states = [
    source({ documentId: "a", embedded: 0, models: ["old"] }),
    source({ documentId: "b", embedded: 10, models: ["m", "old"] }),
    source({ documentId: "c", embedded: 3, models: ["m", "zeta"] }),
    source({ documentId: "d", contentIndexedAt: null }),
  ];

  it("are the unembedded and partly embedded sources, in order", () => {
    expect(sourcesNeedingVectors(states, "m").map((s) => s.documentId)).toEqual(["a", "c"]);
    expect(sourcesNeedingVectors(states, "")).toEqual([]);
  });

  it("lists every other model once, sorted", () => {
    expect(otherEmbeddingModels(states, "m")).toEqual(["old", "zeta"]);
    expect(otherEmbeddingModels(states, "")).toEqual(["m", "old", "zeta"]);
  });

  it("counts the chosen model only while the assistant is on", () => {
    expect(chosenEmbeddingModel({ enabled: true, embeddingModel: "  bge-m3 " })).toBe("bge-m3");
    expect(chosenEmbeddingModel({ enabled: false, embeddingModel: "bge-m3" })).toBe("");
  });
});

describe("index state labels", () => {
  it.each([
    ["unread", { kind: "unread" }, { text: "Not indexed", detail: "Open it once to read its text", actionable: false }],
    ["no text", { kind: "noText" }, { text: "No text layer", detail: "A scan without OCR — there is nothing to ask about", actionable: false }],
    [
      "word only",
      { kind: "keywordOnly", chunks: 120 },
      { text: "120 passages · found by word only", detail: "Choose an embedding model in Settings to search by meaning", actionable: false },
    ],
    [
      "no vectors, others stored",
      { kind: "unembedded", chunks: 8, otherModels: ["bge-m3", "e5-large"] },
      {
        text: "8 passages · no vectors",
        detail: "Already embedded with bge-m3, e5-large — switching back to one of those needs no re-indexing",
        actionable: true,
      },
    ],
    ["no vectors at all", { kind: "unembedded", chunks: 8, otherModels: [] }, { text: "8 passages · no vectors", detail: undefined, actionable: true }],
    ["part embedded", { kind: "embedding", chunks: 8, embedded: 3 }, { text: "8 passages · 3 embedded", detail: undefined, actionable: true }],
    ["ready", { kind: "ready", chunks: 8, model: "bge-m3" }, { text: "8 passages · bge-m3", detail: undefined, actionable: false }],
  ] as const)("%s", (_case, state, expected) => {
    expect(describeSourceIndexState(state as DerivedIndexState)).toEqual(expected);
  });

  it("separates with a spaced middle dot", () => {
    expect([...describeSourceIndexState({ kind: "embedding", chunks: 2, embedded: 1 }).text].filter((c) => c === "\u00b7")).toHaveLength(1);
    expect(describeSourceIndexState({ kind: "embedding", chunks: 2, embedded: 1 }).text).toBe("2 passages \u00b7 1 embedded");
  });
});
