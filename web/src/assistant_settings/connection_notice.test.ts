import { describe, expect, it } from "vitest";
import type { ModelInfo, SourceIndexState } from "../ipc";
import { connectionNotice } from "./connection_notice";
import { indexButtonLabel, indexSummary } from "./index_summary";

const models = (n: number): ModelInfo[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `m${i}`,
    kind: "unknown",
    context: null,
    inputPrice: null,
    outputPrice: null,
    reasonsByDefault: false,
  }));

describe("the connection test's notice", () => {
  it.each([
    ["no models, local", 0, false, false, "warning", "The endpoint answered but serves no models"],
    ["no models, remote with key", 0, true, true, "warning", "The endpoint answered but serves no models"],
    ["remote without a key", 3, true, false, "warning", "Reached the endpoint — 3 models listed"],
    ["remote with a key", 3, true, true, "success", "Connected — 3 models available"],
    ["local without a key", 2, false, false, "success", "Connected — 2 models available"],
  ])("%s", (_case, count, remote, hasKey, level, title) => {
    const notice = connectionNotice(models(count), remote, hasKey);
    expect([notice.level, notice.title]).toEqual([level, title]);
  });

  it("tells a remote user without a key that asking needs one", () => {
    expect(connectionNotice(models(1), true, false).description).toBe(
      "Listing models needs no key. Asking one a question does — save one below.",
    );
  });
});

const state = (fields: Partial<SourceIndexState>): SourceIndexState => ({
  documentId: "d",
  title: "t",
  contentIndexedAt: 1,
  chunks: 0,
  embedded: 0,
  models: [],
  ...fields,
});

describe("the index box", () => {
  const states = [
    state({ chunks: 10, embedded: 10, models: ["bge-m3", "e5"] }),
    state({ chunks: 5, embedded: 2, models: ["bge-m3"] }),
    state({ contentIndexedAt: null }),
  ];

  it("sums passages and vectors of the chosen model and counts unread sources", () => {
    expect(indexSummary(states, "bge-m3")).toEqual({
      line: "3 sources · 15 passages · 12 embedded with bge-m3 · 1 not read yet",
      alsoStored: "Also stored, ready if you switch back: e5",
    });
  });

  it("says passages are found by word only without a model", () => {
    expect(indexSummary(states.slice(0, 2), "").line).toBe("2 sources · 15 passages · found by word only");
  });

  it("labels the button in the singular for one source", () => {
    expect([indexButtonLabel(1), indexButtonLabel(4)]).toEqual(["Index 1 source", "Index 4 sources"]);
  });
});
