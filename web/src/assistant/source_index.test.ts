import { describe, expect, it } from "vitest";
import type { SourceIndexState } from "../ipc";
import { chosenEmbeddingModel, deriveSourceIndexState, otherEmbeddingModels, sourcesNeedingVectors } from "./source_index";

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
