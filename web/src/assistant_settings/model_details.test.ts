import { describe, expect, it } from "vitest";
import type { ModelInfo } from "../ipc";
import {
  contextText,
  listSummary,
  modelDetails,
  modelSearchText,
  pickerCandidates,
  pricingText,
  suggestionShown,
} from "./model_details";

const model = (id: string, fields: Partial<ModelInfo> = {}): ModelInfo => ({
  id,
  kind: "unknown",
  context: null,
  inputPrice: null,
  outputPrice: null,
  reasonsByDefault: false,
  ...fields,
});

describe("model details", () => {
  it.each([
    [null, null],
    [0, null],
    [-5, null],
    [512, "512 context"],
    [999, "999 context"],
    [1_000, "1K context"],
    [8_192, "8K context"],
    [131_072, "131K context"],
    [1_000_000, "1M context"],
    [1_048_576, "1.05M context"],
    [2_500_000, "2.5M context"],
  ])("context %s reads %s", (context, text) => {
    expect(contextText(context)).toBe(text);
  });

  it.each([
    [null, null, null],
    [null, 2, null],
    [0, null, "free"],
    [0, 0, "free"],
    [0, 2, "$0/$2 per M"],
    [0.15, null, "$0.15/M"],
    [0.15, 0, "$0.15/M"],
    [0.15, 0.6, "$0.15/$0.6 per M"],
    [0.004, 1, "<$0.01/$1 per M"],
    [1.999, 10.5, "$2/$10.5 per M"],
  ])("prices %s and %s read %s", (input, output, text) => {
    expect(pricingText(input, output)).toBe(text);
  });

  it("joins context and price, and is empty when neither is known", () => {
    expect(modelDetails(model("a", { context: 131_072, inputPrice: 0.15, outputPrice: 0.6 }))).toBe(
      "131K context · $0.15/$0.6 per M",
    );
    expect(modelDetails(model("a", { inputPrice: 0, outputPrice: 0 }))).toBe("free");
    expect(modelDetails(model("a"))).toBe("");
  });

  it("searches the id split at its separators and the id itself", () => {
    expect(modelSearchText("openai/gpt-oss:20b")).toBe("openai gpt oss 20b openai/gpt-oss:20b");
  });
});

describe("picker candidates and suggestions", () => {
  const listed = [model("chat-a", { kind: "chat" }), model("embed-b", { kind: "embedding" }), model("any-c")];

  it("offers the picker's kind and the unknown kind, and nothing before a test", () => {
    expect(pickerCandidates(listed, "chat").map((m) => m.id)).toEqual(["chat-a", "any-c"]);
    expect(pickerCandidates(listed, "embedding").map((m) => m.id)).toEqual(["embed-b", "any-c"]);
    expect(pickerCandidates(null, "chat")).toEqual([]);
  });

  it("offers every model of a list that names no kinds", () => {
    const unknown = [model("x"), model("y")];
    expect(pickerCandidates(unknown, "chat")).toHaveLength(2);
    expect(pickerCandidates(unknown, "embedding")).toHaveLength(2);
  });

  it.each([
    ["no list yet, empty text", "qwen3:8b", "", null, true],
    ["no list yet, only spaces", "qwen3:8b", "   ", null, true],
    ["a model is chosen", "qwen3:8b", "other", null, false],
    ["no suggestion", "", "", null, false],
    ["the list has it", "chat-a", "", listed, true],
    ["the list lacks it", "qwen3:8b", "", listed, false],
    ["an empty list", "qwen3:8b", "", [], false],
  ])("%s", (_case, suggested, text, models, shown) => {
    const list = models as ModelInfo[] | null;
    expect(suggestionShown(suggested as string, text as string, list, pickerCandidates(list, "chat"))).toBe(shown);
  });
});

describe("the list summary", () => {
  it.each([
    [[model("a")], "1 model found"],
    [[model("a"), model("b")], "2 models found"],
    [[], "0 models found"],
    [[model("a", { kind: "chat" }), model("b", { kind: "embedding" }), model("c")], "2 chat · 2 embedding"],
    [[model("a", { kind: "chat" }), model("b", { kind: "chat" })], "2 chat · 0 embedding"],
  ])("%j reads %s", (models, text) => {
    expect(listSummary(models)).toBe(text);
  });
});
